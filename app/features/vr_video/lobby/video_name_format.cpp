#include "app/features/vr_video/lobby/video_name_format.h"

#include <QRegularExpression>

namespace app::features::vr_video::lobby {
namespace {

QString bare_name(const QString& pathOrName) {
  QString name = pathOrName.mid(pathOrName.lastIndexOf(QLatin1Char('/')) + 1);
  name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) name.truncate(dot);
  return name.toLower();
}

}  // namespace

NameFormat detectFormatFromName(const QString& pathOrName) {
  static const QRegularExpression stereo(
      QStringLiteral(R"((^|[_\-\.\s\[])(sbs|3d|3dh|lr|side[-_]?by[-_]?side)($|[_\-\.\s\]]))"));
  static const QRegularExpression half(
      QStringLiteral(R"((^|[_\-\.\s\[])(180|vr180|180x180)($|[_\-\.\s\]]))"));
  const QString name = bare_name(pathOrName);
  NameFormat format;
  if (stereo.match(name).hasMatch()) format.stereo = StereoLayout::leftRight;
  if (half.match(name).hasMatch()) format.coverage = SphereCoverage::half;
  return format;
}

}  // namespace app::features::vr_video::lobby
