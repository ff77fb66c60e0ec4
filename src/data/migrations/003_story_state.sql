-- Story state as the first story mode kept it. Story progress now lives in save files; these
-- tables are read once to import an old player's progress.

CREATE TABLE IF NOT EXISTS story_state (
  state_id TEXT PRIMARY KEY,
  state_data TEXT NOT NULL,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS story_save_slots (
  slot_id INTEGER PRIMARY KEY,
  slot_name TEXT,
  state_data TEXT NOT NULL,
  saved_at TEXT
);

CREATE TABLE IF NOT EXISTS story_achievements (
  achievement_id TEXT PRIMARY KEY,
  is_unlocked INTEGER NOT NULL DEFAULT 0,
  unlocked_at TEXT
);

CREATE TABLE IF NOT EXISTS story_gallery (
  gallery_id TEXT PRIMARY KEY,
  is_unlocked INTEGER NOT NULL DEFAULT 0,
  unlocked_at TEXT
);
