/*
 * Checks how the environment of a Wine prefix is put together from its registry hives, and how
 * %name% references in a text are replaced from it. Most tests parse small hives written out as
 * text, pass them to PrefixEnvironment as the machine's and the user's, and look at the result
 * through Find or ExpandReferences. What matters is precedence: which source wins, and which
 * variables are already known when a value that refers to them is expanded. The last test compares
 * the result with a listing made by Wine itself and is skipped unless a script supplies one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "vcl/wine/WineEnvironment.h"
#include "vcl/wine/WinePrefix.h"

namespace {

// `keys` is hive text, with its backslashes doubled. A text that doesn't parse is reported as a
// failure, and an empty hive is returned so that the test can go on without reading an empty
// optional.
vcl::WineHive Hive(const std::string& keys) {
  auto hive = vcl::WineHive::Parse("WINE REGISTRY Version 2\n\n#arch=win32\n\n" + keys);
  EXPECT_TRUE(hive.has_value());
  return hive ? *hive : vcl::WineHive{};
}

TEST(WineEnvironment, ExpandsReferencesAsWineDoes) {
  // Expansion is one pass from left to right. An unknown name is copied with both its signs, so in
  // "%Nope%SystemDrive%" the second sign is used up and can't open another reference. Likewise
  // "%%" is a pair around an empty name, which leaves "SystemDrive%" as plain text.
  vcl::Environment environment;
  environment.Set("SystemDrive", "C:");
  // Defined but empty, which expands to nothing; a name that isn't defined stays in the text.
  environment.Set("Empty", "");
  // Each expectation is what ExpandEnvironmentStringsW gives under Wine 8.
  for (const auto& [text, expanded] : std::vector<std::pair<std::string, std::string>>{
           {"%SystemDrive%\\Games\\ゆめみどり", "C:\\Games\\ゆめみどり"},
           {"%systemdrive%", "C:"},
           {"a%SystemDrive%b%SystemDrive%", "aC:bC:"},
           {"[%Empty%]", "[]"},
           {"%Nope%\\x", "%Nope%\\x"},
           {"%Nope%SystemDrive%", "%Nope%SystemDrive%"},
           {"50%", "50%"},
           {"%%", "%%"},
           {"a%%SystemDrive%", "a%%SystemDrive%"},
           {"", ""},
       }) {
    EXPECT_EQ(vcl::ExpandReferences(text, environment), expanded) << text;
  }
}

TEST(WineEnvironment, TakesThePrefixsOwnVariablesInWinesOrder) {
  // windir stands before SystemRoot but refers to it, so it comes out as D:\win only because plain
  // values are taken first. Profile can use USERPROFILE from the user's hive, whereas Later keeps
  // its %FromUser%, as the user's [Environment] is added after the machine's values are expanded.
  const vcl::WineHive machine = Hive(
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1\n"
      "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
      "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\n"
      "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\ProfileList] 1\n"
      "\"ProgramData\"=str(2):\"%SystemDrive%\\\\ProgramData\"\n"
      "\"Public\"=str(2):\"C:\\\\users\\\\Public\"\n"
      "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment] 1\n"
      // Expandable values follow the plain ones of their key, wherever they
      // stand in it.
      "\"windir\"=str(2):\"%SystemRoot%\"\n"
      "\"SystemRoot\"=\"D:\\\\win\"\n"
      "\"Profile\"=str(2):\"%USERPROFILE%\\\\x\"\n"
      "\"TEMP\"=str(2):\"%SystemRoot%\\\\temp\"\n"
      "\"Later\"=str(2):\"%FromUser%\"\n");
  // TEMP replaces the machine's D:\win\temp. USERNAME is in both keys, and the one in [Volatile
  // Environment] wins.
  const vcl::WineHive user = Hive(
      "[Environment] 1\n"
      "\"TEMP\"=\"C:\\\\users\\\\me\\\\Temp\"\n"
      "\"FromUser\"=\"u\"\n"
      "\"USERNAME\"=\"not me\"\n"
      "[Volatile Environment] 1\n"
      "\"USERPROFILE\"=\"C:\\\\users\\\\me\"\n"
      "\"USERNAME\"=\"me\"\n");
  const vcl::Environment environment = vcl::PrefixEnvironment(&machine, &user);
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"SystemDrive", "C:"},
           {"SystemRoot", "D:\\win"},
           {"windir", "D:\\win"},
           {"ProgramFiles", "C:\\Program Files"},
           {"CommonProgramFiles", "C:\\Program Files\\Common Files"},
           {"ProgramData", "C:\\ProgramData"},
           {"ALLUSERSPROFILE", "C:\\ProgramData"},
           {"PUBLIC", "C:\\users\\Public"},
           {"Profile", "C:\\users\\me\\x"},
           {"TEMP", "C:\\users\\me\\Temp"},
           {"Later", "%FromUser%"},
           {"USERNAME", "me"},
       }) {
    const std::string* found = environment.Find(name);
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(*found, value) << name;
  }
  // The machine hive has no "(x86)" values, so no such variable may be made up.
  EXPECT_EQ(environment.Find("ProgramFiles(x86)"), nullptr);

  // Without hives the drive and the Windows folder have defaults, but ProgramFiles has none and
  // its reference stays as written.
  const vcl::Environment bare = vcl::PrefixEnvironment(nullptr, nullptr);
  EXPECT_EQ(vcl::ExpandReferences("%SystemDrive%|%SystemRoot%|%ProgramFiles%", bare),
            "C:|C:\\windows|%ProgramFiles%");
}

TEST(WineEnvironment, ProgramFilesOfA64BitPrefixAsA32BitProgramSeesThem) {
  const vcl::WineHive machine = Hive(
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1\n"
      "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
      "\"ProgramFilesDir (x86)\"=\"C:\\\\Program Files (x86)\"\n"
      "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\n"
      "\"CommonFilesDir (x86)\"=\"C:\\\\Program Files (x86)\\\\Common Files\"\n");
  // With both kinds of value present, the plain name gives the "(x86)" folder, and the 64-bit one
  // is reached through the W6432 name.
  const vcl::Environment environment = vcl::PrefixEnvironment(&machine, nullptr);
  EXPECT_EQ(vcl::ExpandReferences("%ProgramFiles%|%ProgramFiles(x86)%|%ProgramW6432%", environment),
            "C:\\Program Files (x86)|C:\\Program Files (x86)|C:\\Program Files");
  EXPECT_EQ(vcl::ExpandReferences("%CommonProgramFiles%|%CommonProgramW6432%", environment),
            "C:\\Program Files (x86)\\Common Files|C:\\Program Files\\Common Files");
}

// Against a prefix that Wine made: the file named by
// PCS2WAV_WINE_ENVIRONMENT holds what "wine cmd /c set" printed in the
// prefix $WINEPREFIX. Every variable defined here has Wine's value, and the
// names that installers use are all defined.
TEST(WineEnvironment, MatchesWinesEnvironment) {
  const char* listing = std::getenv("PCS2WAV_WINE_ENVIRONMENT");
  if (!listing) GTEST_SKIP() << "run by the Wine test script";
  std::ifstream file(listing);
  ASSERT_TRUE(file) << listing;
  const std::optional<vcl::WineHive> machine = vcl::ReadHive("system.reg");
  const std::optional<vcl::WineHive> user = vcl::ReadHive("user.reg");
  ASSERT_TRUE(machine && user);
  const vcl::Environment environment = vcl::PrefixEnvironment(&*machine, &*user);
  std::string line;
  while (std::getline(file, line)) {
    // The listing comes from cmd, whose lines end in CR LF; getline removes only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The search starts at 1 because cmd's hidden variables have names that begin with "=", as in
    // "=C:=C:\dir", where the second sign is the separator.
    const std::size_t equals = line.find('=', 1);
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    // Variables that Wine lists but this environment doesn't define are passed over; the loop
    // below insists on those that must exist.
    if (const std::string* value = environment.Find(name)) {
      EXPECT_EQ(*value, line.substr(equals + 1)) << name;
    }
  }
  for (const char* name : {"SystemDrive", "SystemRoot", "windir", "ProgramFiles",
                           "CommonProgramFiles", "ProgramData", "ALLUSERSPROFILE", "PUBLIC",
                           "USERPROFILE", "APPDATA", "LOCALAPPDATA", "TEMP", "USERNAME"}) {
    EXPECT_NE(environment.Find(name), nullptr) << name;
  }
}

}  // namespace
