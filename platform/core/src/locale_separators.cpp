/*
 * Supplies the decimal and thousands separators. A set override wins; without one, each call reads
 * the user's numeric locale.
 */
#include "platform/locale_separators.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

#include <mutex>

#include "platform/text_codec.h"

namespace platform {
namespace {

std::mutex g_separatorsLock;
std::optional<LocaleSeparators> g_set;

}  // namespace

LocaleSeparators GetLocaleSeparators() {
  {
    std::lock_guard<std::mutex> hold(g_separatorsLock);
    if (g_set) return *g_set;
  }
  LocaleSeparators result;
  // The user's locale without touching the process-wide one.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (!user) return result;
  const char* decimal = nl_langinfo_l(RADIXCHAR, user);
  const char* thousands = nl_langinfo_l(THOUSEP, user);
  // An empty decimal separator keeps the default, whereas an empty thousands separator is taken
  // over.
  if (decimal && *decimal) result.decimal = Utf8ToUtf16(decimal);
  if (thousands) result.thousands = Utf8ToUtf16(thousands);
  // Freed only after both conversions, because the strings belong to the locale object.
  freelocale(user);
  return result;
}

void SetLocaleSeparators(std::optional<LocaleSeparators> separators) {
  std::lock_guard<std::mutex> hold(g_separatorsLock);
  g_set = std::move(separators);
}

}  // namespace platform
