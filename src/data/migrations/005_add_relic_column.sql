-- A deck may carry one relic card (its id, or the empty text when it has none).
ALTER TABLE local_decks ADD COLUMN relic_card_ids TEXT NOT NULL DEFAULT '';
