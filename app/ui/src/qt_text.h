// The system's UTF-16 strings as Qt's.
#pragma once

#include <QString>
#include <string>

namespace app::ui::internal {

inline QString Q(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace app::ui::internal
