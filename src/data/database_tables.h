#pragma once

#include <array>
#include <string_view>

namespace zv::db {

// The local database's tables. Table names reach SQL only from these constants.
inline constexpr std::string_view kLocalPlayer = "local_player";
inline constexpr std::string_view kLocalDecks = "local_decks";
inline constexpr std::string_view kCardDefinitions = "local_card_definitions";
inline constexpr std::string_view kMatchHistory = "local_match_history";
inline constexpr std::string_view kStoryProgress = "story_progress";
inline constexpr std::string_view kCardCollection = "card_collection";
inline constexpr std::string_view kStoryState = "story_state";
inline constexpr std::string_view kStorySaveSlots = "story_save_slots";
inline constexpr std::string_view kStoryAchievements = "story_achievements";
inline constexpr std::string_view kStoryGallery = "story_gallery";

// The tables the start-up check expects, in the order it reports them.
inline constexpr std::array<std::string_view, 6> kExpectedTables = {kLocalPlayer,   kLocalDecks,   kCardDefinitions,
                                                                    kStoryProgress, kMatchHistory, kCardCollection};

inline constexpr int kSchemaVersion = 5;

// The migration scripts, data assets loaded as text; migration n is entry n - 1.
inline constexpr std::array<std::string_view, kSchemaVersion> kMigrationScripts = {
    "data/migrations/001_initial_schema.sql", "data/migrations/002_add_socket_slots.sql",
    "data/migrations/003_story_state.sql", "data/migrations/004_fix_deck_schema.sql",
    "data/migrations/005_add_relic_column.sql"};

inline constexpr std::string_view kDatabaseFileName = "zephyn_vantor.db";
// A process that finds the primary file locked uses "zephyn_vantor_<pid>.db" beside it.
inline constexpr std::string_view kFallbackPrefix = "zephyn_vantor_";
inline constexpr std::string_view kFallbackSuffix = ".db";

inline constexpr std::string_view kLocalPlayerId = "local_player_001";

}  // namespace zv::db
