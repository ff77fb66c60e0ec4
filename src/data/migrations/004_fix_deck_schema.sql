/*
  Decks without a castle: castle_card_id takes the empty text instead of being required.
  SQLite cannot relax a column in place, so the table is rebuilt with its rows and ids kept,
  and decks gain indexes for the look-up by name and the newest-first list.
*/

CREATE TABLE local_decks_rebuilt (
  deck_id INTEGER PRIMARY KEY AUTOINCREMENT,
  deck_name TEXT NOT NULL,
  king_card_id TEXT NOT NULL,
  castle_card_id TEXT NOT NULL DEFAULT '',
  deck_contents TEXT NOT NULL DEFAULT '[]',
  socket_slots TEXT,
  total_cards INTEGER NOT NULL DEFAULT 0,
  is_valid INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

INSERT INTO local_decks_rebuilt (deck_id, deck_name, king_card_id, castle_card_id, deck_contents, socket_slots,
                                 total_cards, is_valid, created_at, updated_at)
  SELECT deck_id, deck_name, king_card_id, COALESCE(castle_card_id, ''), deck_contents, socket_slots,
         total_cards, is_valid, created_at, updated_at
  FROM local_decks;

DROP TABLE local_decks;

ALTER TABLE local_decks_rebuilt RENAME TO local_decks;

CREATE INDEX IF NOT EXISTS idx_local_decks_name ON local_decks (deck_name);

CREATE INDEX IF NOT EXISTS idx_local_decks_updated ON local_decks (updated_at);
