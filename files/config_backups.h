#pragma once
// Backups of the controller's configuration, taken before a write replaces it with imported
// values: one INI file per backup in a per-user folder, named by the device's serial number
// and the UTC time, the newest ones of every serial number kept.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vkc {

class ConfigBackups {
 public:
  static constexpr int kKept = 20;
  // Writes a backup into the given path; what went wrong, if anything.
  using Writer = std::function<std::optional<QString>(const QString& path)>;

  explicit ConfigBackups(QString folder) : folder_(std::move(folder)) {}

  // "backups" in the per-user data folder (~/.local/share/VKC/VKC Service Software/backups).
  static QString defaultFolder();
  const QString& folder() const { return folder_; }

  struct Result {
    QString path;
    std::optional<QString> error;
  };
  // A new backup of the device with `serialNumber` (empty when unknown) taken at `utc`, then
  // that device's oldest beyond kKept removed. Files in the folder that are not backups, and
  // other devices' backups, are left alone.
  Result create(const QString& serialNumber, const QDateTime& utc, const Writer& write) const;

 private:
  void prune(const QString& serial) const;

  QString folder_;
};

}  // namespace vkc
