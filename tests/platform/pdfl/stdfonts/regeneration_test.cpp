// The committed tables must equal what the generator makes from the Debian
// packages today: a changed generator or source package shows up here.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A path that cannot be opened gives an empty string rather than an error. That is why the test
// checks the generated text for emptiness: two missing files would otherwise compare equal.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StandardTablesGenerator, RegeneratesTheCommittedFiles) {
  ASSERT_EQ(access("/usr/bin/python3", X_OK), 0) << "Debian's python3 is needed";
  // mkdtemp replaces the X's in place, so this must be a writable array, and out may be copied
  // from it only after the call.
  char dir_template[] = "/tmp/orvant-genpdffonts-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string out = dir_template;
  const std::string source = std::string(ORVANT_TEST_DATA_DIR) + "/..";
  const std::string command = "/usr/bin/python3 '" + source + "/tools/gen-pdffonts/gen_pdffonts.py' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* file : {"platform/pdfl/stdfonts/src/standard_glyph_encodings_data.cpp",
                           "platform/pdfl/stdfonts/src/standard_font_metrics_data.cpp",
                           "platform/pdfl/resources/src/standard_font_headers_data.cpp",
                           "platform/pdfl/resources/src/adobe_glyph_list_data.cpp"}) {
    const std::string generated = ReadFile(out + "/" + file);
    EXPECT_FALSE(generated.empty()) << file;
    EXPECT_EQ(generated, ReadFile(source + "/" + file)) << file << " differs from the generator's output";
  }
  // A failed EXPECT does not leave the test, so the folder is removed after a mismatch too.
  std::system(("rm -rf '" + out + "'").c_str());
}

}  // namespace
