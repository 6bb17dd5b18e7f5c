/*
 * Loads libcurl at run time and hands out a table of its functions. The first call of Curl opens
 * the library, looks up each entry by name and runs curl's global initialisation; later calls
 * return the same table. Callers reach curl through that table, so nothing here links against the
 * library directly.
 */
#include "curl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace platform::net_internal {

namespace {

// Function is deduced from the table's field, whose type comes from curl's own header, so each
// looked-up address gets the matching signature. One missing symbol throws and gives up the whole
// load.
template <typename Function>
void Resolve(void* library, const char* name, Function* into) {
  void* symbol = dlsym(library, name);
  if (!symbol) throw std::runtime_error(std::string(ORVANT_CURL_SONAME " has no ") + name);
  *into = reinterpret_cast<Function>(symbol);
}

CurlLibrary Load() {
  // Kept for the process's life: handles may outlive any one downloader.
  void* library = dlopen(ORVANT_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Reading dlerror clears it, so the text is fetched once and kept; it may be null.
    const char* why = dlerror();
    throw std::runtime_error(std::string("cannot load " ORVANT_CURL_SONAME) + (why ? std::string(": ") + why : ""));
  }
  CurlLibrary c{};
  Resolve(library, "curl_global_init", &c.global_init);
  Resolve(library, "curl_easy_init", &c.easy_init);
  Resolve(library, "curl_easy_setopt", &c.easy_setopt);
  Resolve(library, "curl_easy_getinfo", &c.easy_getinfo);
  Resolve(library, "curl_easy_strerror", &c.easy_strerror);
  Resolve(library, "curl_easy_cleanup", &c.easy_cleanup);
  Resolve(library, "curl_multi_init", &c.multi_init);
  Resolve(library, "curl_multi_add_handle", &c.multi_add_handle);
  Resolve(library, "curl_multi_remove_handle", &c.multi_remove_handle);
  Resolve(library, "curl_multi_perform", &c.multi_perform);
  Resolve(library, "curl_multi_poll", &c.multi_poll);
  Resolve(library, "curl_multi_info_read", &c.multi_info_read);
  Resolve(library, "curl_multi_cleanup", &c.multi_cleanup);
  Resolve(library, "curl_slist_append", &c.slist_append);
  Resolve(library, "curl_slist_free_all", &c.slist_free_all);
  Resolve(library, "curl_url", &c.url);
  Resolve(library, "curl_url_set", &c.url_set);
  Resolve(library, "curl_url_get", &c.url_get);
  Resolve(library, "curl_url_cleanup", &c.url_cleanup);
  Resolve(library, "curl_free", &c.free);
  // Must run before any handle is made; callers get the table only after this.
  c.global_init(CURL_GLOBAL_DEFAULT);
  return c;
}

}  // namespace

// Initialising a local static is thread-safe: threads that arrive during the first load wait for
// it.
const CurlLibrary& Curl() {
  // A failed load is tried again by the next download (a static's
  // initialiser that throws runs again on the next call).
  static const CurlLibrary library = Load();
  return library;
}

}  // namespace platform::net_internal
