// A resource library for the tests: one text of its own, nothing else.
extern "C" __attribute__((visibility("default"))) const char16_t* OrvantResourceString(int id) {
  return id == 19 ? u"Datei %1 nicht umgewandelt" : nullptr;
}
