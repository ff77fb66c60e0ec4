-- The first schema: the local player, saved decks, the card catalogue, match history, story
-- progress and the card collection.
-- Statements end at a line ending with ";" (see splitSqlStatements).

CREATE TABLE IF NOT EXISTS local_player (
  player_id TEXT PRIMARY KEY,
  player_name TEXT NOT NULL DEFAULT 'Player',
  created_at TEXT NOT NULL,
  story_chapter_completed INTEGER NOT NULL DEFAULT 0,
  total_story_wins INTEGER NOT NULL DEFAULT 0,
  practice_wins INTEGER NOT NULL DEFAULT 0,
  practice_losses INTEGER NOT NULL DEFAULT 0,
  preferences TEXT
);

CREATE TABLE IF NOT EXISTS local_decks (
  deck_id INTEGER PRIMARY KEY AUTOINCREMENT,
  deck_name TEXT NOT NULL,
  king_card_id TEXT NOT NULL,
  castle_card_id TEXT NOT NULL,
  deck_contents TEXT NOT NULL DEFAULT '[]',
  total_cards INTEGER NOT NULL DEFAULT 0,
  is_valid INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS local_card_definitions (
  card_id TEXT PRIMARY KEY,
  card_name TEXT NOT NULL,
  card_type TEXT NOT NULL,
  karma TEXT,
  flow_cost INTEGER NOT NULL DEFAULT 0,
  rarity TEXT,
  card_data TEXT NOT NULL,
  is_major_arcana INTEGER NOT NULL DEFAULT 0,
  is_available INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_card_definitions_name ON local_card_definitions (card_name);

CREATE TABLE IF NOT EXISTS local_match_history (
  match_id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT,
  opponent_name TEXT,
  match_mode TEXT,
  result TEXT,
  deck_id INTEGER,
  turn_count INTEGER,
  played_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS story_progress (
  chapter_id TEXT PRIMARY KEY,
  player_id TEXT,
  is_completed INTEGER NOT NULL DEFAULT 0,
  best_score INTEGER,
  completed_at TEXT
);

CREATE TABLE IF NOT EXISTS card_collection (
  card_id TEXT PRIMARY KEY,
  quantity INTEGER NOT NULL DEFAULT 0,
  is_new INTEGER NOT NULL DEFAULT 1,
  acquired_at TEXT
);
