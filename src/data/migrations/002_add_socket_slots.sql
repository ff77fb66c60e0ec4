-- Decks remember the cards chosen for their Zephyn Socket slots (JSON list of card ids, or null
-- when never chosen).
ALTER TABLE local_decks ADD COLUMN socket_slots TEXT;
