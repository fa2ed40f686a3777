#pragma once
// The launches a later start of the program forwarded to this one, each its list of arguments.
// Those that come before the app can take them wait here, in order.

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

namespace app::core {

class LaunchLinks : public QObject {
  Q_OBJECT

 public:
  using Receiver = std::function<void(const QStringList& arguments)>;

  /// The process's list.
  static LaunchLinks& shared();

  /// One forwarded launch: handed to the receiver, or kept until there is one.
  void forward(const QStringList& arguments);
  /// From now on launches go to `receiver`; those kept so far go first.
  void set_receiver(Receiver receiver);

 private:
  Receiver receiver_;
  std::vector<QStringList> waiting_;
};

}  // namespace app::core
