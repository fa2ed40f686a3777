#pragma once
// The application's colours, derived from the violet seed 0xFF6D28D9: a ten-step violet scale
// and the half-transparent tones the cards, fields and buttons use.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

namespace app::core::controls {

class AppColors : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor seed READ seed CONSTANT)
  Q_PROPERTY(QColor violet50 MEMBER violet50_ CONSTANT)
  Q_PROPERTY(QColor violet100 MEMBER violet100_ CONSTANT)
  Q_PROPERTY(QColor violet200 MEMBER violet200_ CONSTANT)
  Q_PROPERTY(QColor violet300 MEMBER violet300_ CONSTANT)
  Q_PROPERTY(QColor violet400 MEMBER violet400_ CONSTANT)
  Q_PROPERTY(QColor violet500 MEMBER violet500_ CONSTANT)
  Q_PROPERTY(QColor violet600 MEMBER violet600_ CONSTANT)
  Q_PROPERTY(QColor violet700 MEMBER violet700_ CONSTANT)
  Q_PROPERTY(QColor violet800 MEMBER violet800_ CONSTANT)
  Q_PROPERTY(QColor violet900 MEMBER violet900_ CONSTANT)
  Q_PROPERTY(QColor violet30050 MEMBER violet30050_ CONSTANT)
  Q_PROPERTY(QColor violet70050 MEMBER violet70050_ CONSTANT)
  // The colours of the short messages: their colour is part of their meaning.
  Q_PROPERTY(QColor error MEMBER error_ CONSTANT)
  Q_PROPERTY(QColor success MEMBER success_ CONSTANT)
  Q_PROPERTY(QColor warning MEMBER warning_ CONSTANT)

 public:
  using QObject::QObject;

  /// The seed, which is also the page background.
  static QColor seed() { return QColor::fromRgba(0xFF6D28D9); }

 private:
  QColor violet50_ = QColor::fromRgba(0xFFF5F3FF);
  QColor violet100_ = QColor::fromRgba(0xFFEDE9FE);
  QColor violet200_ = QColor::fromRgba(0xFFDDD6FE);
  QColor violet300_ = QColor::fromRgba(0xFFC4B5FD);
  QColor violet400_ = QColor::fromRgba(0xFFA78BFA);
  QColor violet500_ = QColor::fromRgba(0xFF8B5CF6);
  QColor violet600_ = QColor::fromRgba(0xFF7C3AED);
  QColor violet700_ = seed();
  QColor violet800_ = QColor::fromRgba(0xFF5B21B6);
  QColor violet900_ = QColor::fromRgba(0xFF4C1D95);
  QColor violet30050_ = QColor::fromRgba(0x80C4B5FD);
  QColor violet70050_ = QColor::fromRgba(0x806D28D9);
  QColor error_ = QColor::fromRgba(0xFFF44336);
  QColor success_ = QColor::fromRgba(0xFF4CAF50);
  QColor warning_ = QColor::fromRgba(0xFFFFEB3B);
};

}  // namespace app::core::controls
