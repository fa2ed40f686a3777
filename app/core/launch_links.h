#pragma once
// The launch links of the "orvelxr" URL scheme: the one this process was started with, and each
// one a later launch forwarded to it. The deep-link handling reads them from here.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace app::core {

class LaunchLinks : public QObject {
  Q_OBJECT

 public:
  /// The process's receiver.
  static LaunchLinks& shared();

  /// The first argument that is a link of the scheme, or none.
  static std::optional<QString> link_in(const QStringList& arguments);

  /// Remembers the link among this process's own arguments.
  void set_start_arguments(const QStringList& arguments);
  std::optional<QString> initial_link() const { return initial_; }

  /// A later launch's arguments: its link, if any, is announced as a new link.
  void forward(const QStringList& arguments);

 Q_SIGNALS:
  void linkReceived(const QString& link);

 private:
  std::optional<QString> initial_;
};

}  // namespace app::core
