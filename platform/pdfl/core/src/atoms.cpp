/*
 * Interns names so that equal strings share one number for the life of the process. One mutex
 * guards both the list, which maps atom to name, and the map, which goes the other way. Entries
 * are only added, so returned pointers stay valid after the lock is released.
 */
#include "pdfl/atoms.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct AtomTable {
  std::mutex lock;
  std::deque<std::string> names{""};  // index 0 is the null atom; a deque keeps c_str() stable
  std::unordered_map<std::string, ASAtom> index;
};

AtomTable& Table() {
  static AtomTable table;
  return table;
}

}  // namespace

ASAtom ASAtomFromString(const char* name) {
  if (!name) return ASAtomNull;
  AtomTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.index.find(name);
  if (it != t.index.end()) return it->second;
  // The atom is the position the name is about to take, so this must come before the append.
  const ASAtom atom = static_cast<ASAtom>(t.names.size());
  t.names.emplace_back(name);
  t.index.emplace(t.names.back(), atom);
  return atom;
}

const char* ASAtomGetString(ASAtom atom) {
  AtomTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (atom >= t.names.size()) return "";
  return t.names[atom].c_str();
}

ASBool ASAtomExistsForString(const char* name) {
  if (!name) return false;
  AtomTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.index.count(name) != 0;
}
