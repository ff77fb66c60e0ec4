#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The read-only data assets, addressed by paths such as "assets/maps/default_pvp.json".
// A missing or refused asset is logged and answers nullopt; nothing throws.
class AssetBundle {
 public:
  virtual ~AssetBundle() = default;

  virtual std::optional<std::string> loadText(std::string_view path) const = 0;
  virtual std::optional<std::vector<std::uint8_t>> loadBytes(std::string_view path) const = 0;
  virtual bool exists(std::string_view path) const = 0;
  // Every asset whose path starts with `prefix`, sorted.
  virtual std::vector<std::string> listAssets(std::string_view prefix) const = 0;

  // The process-wide bundle: the assets beside the executable unless replaced (tests install an
  // in-memory bundle). Replacing it with null restores the default. Read-only after start-up: the
  // loaders read it before matches start. `setInstance` answers the bundle it replaced (null for
  // the default), so that a step which borrows the place can put it back.
  static AssetBundle& instance();
  static std::shared_ptr<AssetBundle> setInstance(std::shared_ptr<AssetBundle> bundle);
};

// Assets as files below a root folder (the folder that holds "assets/").
class FileAssetBundle final : public AssetBundle {
 public:
  explicit FileAssetBundle(std::filesystem::path root);

  std::optional<std::string> loadText(std::string_view path) const override;
  std::optional<std::vector<std::uint8_t>> loadBytes(std::string_view path) const override;
  bool exists(std::string_view path) const override;
  std::vector<std::string> listAssets(std::string_view prefix) const override;

  const std::filesystem::path& root() const { return _root; }
  // The folder of the running executable, or the working folder when it cannot be found.
  static std::filesystem::path executableFolder();

 private:
  std::optional<std::filesystem::path> resolve(std::string_view path) const;
  std::filesystem::path _root;
};

// Assets held in memory, for tests and tools.
class MemoryAssetBundle final : public AssetBundle {
 public:
  void add(std::string path, std::string contents);
  void remove(std::string_view path);

  std::optional<std::string> loadText(std::string_view path) const override;
  std::optional<std::vector<std::uint8_t>> loadBytes(std::string_view path) const override;
  bool exists(std::string_view path) const override;
  std::vector<std::string> listAssets(std::string_view prefix) const override;

 private:
  std::map<std::string, std::string, std::less<>> _files;
};

}  // namespace zv
