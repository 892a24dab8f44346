#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "IgcTestSupport.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcSecurity.h"
#include "formats/igc/IgcWriter.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::formats::igc;
using igctest::Utc;

namespace {

// Key material of the tests, so that the values below do not depend on
// the program's own.
IgcKeyMaterial TestKeys() {
  IgcKeyMaterial keys{0x3C, {}};
  for (int i = 0; i < 64; ++i) keys.permutation[i] = static_cast<std::uint8_t>((i * 29 + 7) % 64);
  return keys;
}

// A file as the program writes it for a log straight from an instrument.
std::string WrittenFile(const IgcKeyMaterial& keys, std::int32_t logClass = 8, int fixes = 20) {
  const std::vector<core::TrackPoint> points = igctest::InstrumentLikeLog(fixes, Utc(2009, 7, 4, 10), 45.8, 6.2);
  IgcFileInputs in;
  in.points = points;
  in.logClass = logClass;
  in.pilot = "Jane Doe";
  in.gliderType = "Gin";
  in.frSerial = "A1B";
  in.instrument = "Flytec 6030";
  in.downloadTime = igctest::Calendar(2009, 7, 4, 18);
  in.wantG = true;
  in.wantEnl = true;
  IgcFileText out;
  EXPECT_GT(EncodeIgcFile(in, keys, out), 0);
  return out.text;
}

// Byte ranges of the records whose first letter is one of letters.
std::vector<std::pair<std::size_t, std::size_t>> Records(const std::string& text, std::string_view prefix) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    if (std::string_view(text).substr(pos).starts_with(prefix)) ranges.emplace_back(pos, end);
    pos = end;
  }
  return ranges;
}

std::string InsertLine(const std::string& text, std::size_t at, const std::string& line) {
  return text.substr(0, at) + line + "\r\n" + text.substr(at);
}

}  // namespace

TEST(IgcSecurity, CrcIsTheStandardCrc32WithoutInversion) {
  EXPECT_EQ(IgcCrcUpdate(kIgcCrcStart, "123456789") ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(IgcCrcUpdate(kIgcCrcStart, ""), kIgcCrcStart);
  EXPECT_EQ(IgcCrcStep(0, 0), 0u);
  EXPECT_EQ(IgcCrcStep(0, 1), 0x77073096u);  // the table's entry 1
}

TEST(IgcSecurity, SecurityValueOfKnownRegisters) {
  // Computed by an independent implementation of the steps.
  const IgcKeyMaterial keys = TestKeys();
  const std::uint32_t crc = IgcCrcUpdate(kIgcCrcStart, "AXLV000 \r\nHFDTE040709\r\n");
  EXPECT_EQ(crc, 0x27F73A73u);
  EXPECT_EQ(FormatIgcSecurityValue(ComputeIgcSecurityValue(crc, keys)), "4570B5A258FA648E");
  EXPECT_EQ(FormatIgcSecurityValue(ComputeIgcSecurityValue(0xFFFFFFFFu, keys)), "EEDA288691D7AC01");
  EXPECT_EQ(FormatIgcSecurityValue(ComputeIgcSecurityValue(0, keys)), "7E8CEA79ACB477A5");
  EXPECT_EQ(FormatIgcSecurityValue({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}), "EFCDAB8967452301");
}

TEST(IgcSecurity, PermutationMovesSingleBits) {
  // With the identity the block shows through: bytes 0-3 are R1, low byte first.
  IgcKeyMaterial identity{0x00, {}};
  for (int i = 0; i < 64; ++i) identity.permutation[i] = static_cast<std::uint8_t>(i);
  const std::uint32_t r1 = IgcCrcStep(0x12345678u, 0x00);
  const std::array<std::uint8_t, 8> plain = ComputeIgcSecurityValue(0x12345678u, identity);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plain[i], static_cast<std::uint8_t>(r1 >> (8 * i)));
  // Output bit j of byte i is input bit permutation[8i+j]: reversing the
  // order reverses every bit.
  IgcKeyMaterial reversed = identity;
  for (int i = 0; i < 64; ++i) reversed.permutation[i] = static_cast<std::uint8_t>(63 - i);
  const std::array<std::uint8_t, 8> turned = ComputeIgcSecurityValue(0x12345678u, reversed);
  for (int bit = 0; bit < 64; ++bit) {
    const int from = 63 - bit;
    EXPECT_EQ((turned[bit / 8] >> (bit % 8)) & 1, (plain[from / 8] >> (from % 8)) & 1) << bit;
  }
}

TEST(IgcSecurity, KeyMaterialMustBeAPermutation) {
  EXPECT_TRUE(IsValidIgcKeyMaterial(DefaultIgcKeyMaterial()));
  EXPECT_TRUE(IsValidIgcKeyMaterial(TestKeys()));
  IgcKeyMaterial twice = TestKeys();
  twice.permutation[5] = twice.permutation[6];
  EXPECT_FALSE(IsValidIgcKeyMaterial(twice));
  IgcKeyMaterial beyond = TestKeys();
  beyond.permutation[0] = 64;
  EXPECT_FALSE(IsValidIgcKeyMaterial(beyond));
}

TEST(IgcSecurity, WrittenFilePassesAndItsKeysMatter) {
  EXPECT_EQ(CheckIgcSecurity(WrittenFile(DefaultIgcKeyMaterial()), DefaultIgcKeyMaterial()),
            IgcSecurityCheck::Passed);
  EXPECT_EQ(CheckIgcSecurity(WrittenFile(TestKeys()), TestKeys()), IgcSecurityCheck::Passed);
  EXPECT_EQ(CheckIgcSecurity(WrittenFile(TestKeys()), DefaultIgcKeyMaterial()), IgcSecurityCheck::Failed);
  EXPECT_EQ(CheckIgcSecurity(WrittenFile(TestKeys(), 8, 3000), TestKeys()), IgcSecurityCheck::Passed);
  // A log of untrusted origin gets no G record.
  EXPECT_EQ(CheckIgcSecurity(WrittenFile(TestKeys(), 0), TestKeys()), IgcSecurityCheck::NoSecurityRecord);
}

TEST(IgcSecurity, ChangingAnyByteOfACoveredRecordFails) {
  const IgcKeyMaterial keys = TestKeys();
  const std::string text = WrittenFile(keys);
  std::size_t tried = 0;
  for (std::string_view prefix : {"A", "HF", "I", "B", "L", "G"}) {
    for (const auto& [begin, end] : Records(text, prefix)) {
      for (std::size_t i = begin; i < end; ++i) {
        for (const std::uint8_t flip : {0x01, 0x20, 0x80}) {
          std::string changed = text;
          changed[i] = static_cast<char>(changed[i] ^ flip);
          ASSERT_NE(CheckIgcSecurity(changed, keys), IgcSecurityCheck::Passed)
              << "byte " << i << " of record " << text.substr(begin, end - begin);
          ++tried;
        }
      }
    }
  }
  EXPECT_GT(tried, 2500u);
}

TEST(IgcSecurity, ChangingTheTextOfAnOtherHeaderPasses) {
  const IgcKeyMaterial keys = TestKeys();
  const std::string text = WrittenFile(keys);
  const auto headers = Records(text, "HO");
  ASSERT_EQ(headers.size(), 7u);
  for (const auto& [begin, end] : headers) {
    for (std::size_t i = begin + 2; i + 2 < end; ++i) {
      std::string changed = text;
      changed[i] = changed[i] == 'x' ? 'y' : 'x';
      ASSERT_EQ(CheckIgcSecurity(changed, keys), IgcSecurityCheck::Passed) << i;
    }
    // A longer or shorter text, or none.
    std::string longer = text;
    longer.insert(end - 2, "Pilot with a much longer name");
    EXPECT_EQ(CheckIgcSecurity(longer, keys), IgcSecurityCheck::Passed);
    std::string removed = text;
    removed.erase(begin, end - begin);
    EXPECT_EQ(CheckIgcSecurity(removed, keys), IgcSecurityCheck::Passed);
  }
}

TEST(IgcSecurity, AddedLines) {
  const IgcKeyMaterial keys = TestKeys();
  const std::string text = WrittenFile(keys);
  const auto fixes = Records(text, "B");
  const auto g = Records(text, "G");
  ASSERT_EQ(g.size(), 1u);
  struct Case {
    const char* line;
    IgcSecurityCheck expected;
  };
  const Case cases[] = {
      {"C0000000N00000000E", IgcSecurityCheck::Failed},
      {"D20001", IgcSecurityCheck::Failed},
      {"E101112PEV", IgcSecurityCheck::Failed},
      {"F1011120102", IgcSecurityCheck::Failed},
      {"J010812HDT", IgcSecurityCheck::Failed},
      {"K101112090", IgcSecurityCheck::Failed},
      {"", IgcSecurityCheck::Failed},  // a blank line
      {"b1011124554321N00612345EA0149801523", IgcSecurityCheck::Failed},
      {"B1011124554321N00612345EA0149801523", IgcSecurityCheck::Failed},
      {"I013638ENL", IgcSecurityCheck::Failed},
      {"HFPLTPILOT:Someone", IgcSecurityCheck::Failed},
      {"LXLV Another comment", IgcSecurityCheck::Failed},
      {"HOPLTPILOT: Someone else", IgcSecurityCheck::Passed},
      {"HPGTYGLIDERTYPE:Other", IgcSecurityCheck::Passed},
      {"LPLT a comment", IgcSecurityCheck::Passed},
      {"LFLY0001 instrument data", IgcSecurityCheck::Passed},
  };
  for (const Case& c : cases) {
    for (const std::size_t at : {fixes[0].first, fixes[5].first, fixes.back().second, g[0].first}) {
      EXPECT_EQ(CheckIgcSecurity(InsertLine(text, at, c.line), keys), c.expected)
          << "\"" << c.line << "\" at " << at;
    }
  }
}

TEST(IgcSecurity, TheEndOfTheFile) {
  const IgcKeyMaterial keys = TestKeys();
  const std::string text = WrittenFile(keys);
  const std::size_t g = Records(text, "G")[0].first;
  struct Case {
    const char* what;
    std::string text;
    IgcSecurityCheck expected;
  };
  std::string lower = text;
  for (std::size_t i = g + 1; i < g + 17; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  const bool hasLetter = lower != text;
  const Case cases[] = {
      {"blank lines after G", text + "\r\n\r\n\n", IgcSecurityCheck::Passed},
      {"G without its line end", text.substr(0, text.size() - 2), IgcSecurityCheck::Passed},
      {"LF alone after G", text.substr(0, text.size() - 2) + "\n", IgcSecurityCheck::Passed},
      {"a line after G", text + "LPLT late\r\n", IgcSecurityCheck::Failed},
      {"text behind the value", text.substr(0, g + 17) + " \r\n", IgcSecurityCheck::Failed},
      {"G cut short", text.substr(0, g + 12), IgcSecurityCheck::Failed},
      {"G alone", text.substr(0, g + 1), IgcSecurityCheck::Failed},
      {"no G record", text.substr(0, g), IgcSecurityCheck::NoSecurityRecord},
      {"cut inside a fix", text.substr(0, Records(text, "B")[3].first + 10), IgcSecurityCheck::Failed},
      {"cut inside an other header", text.substr(0, Records(text, "HO")[0].first + 5),
       IgcSecurityCheck::Failed},
      {"empty text", "", IgcSecurityCheck::NoSecurityRecord},
      {"a blank line first", "\r\n" + text, IgcSecurityCheck::Failed},
      {"a second G record", text + "G0000000000000000\r\n", IgcSecurityCheck::Failed},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckIgcSecurity(c.text, keys), c.expected) << c.what;
  if (hasLetter) {
    EXPECT_EQ(CheckIgcSecurity(lower, keys), IgcSecurityCheck::Failed);
  }
}

TEST(IgcSecurity, VerifyIgcFileShowsTheResult) {
  igctest::TempDir dir;
  const IgcKeyMaterial keys = DefaultIgcKeyMaterial();
  const std::string text = WrittenFile(keys);
  igctest::WriteFile(dir.path() / "ours.igc", text);
  igctest::WriteFile(dir.path() / "plain.igc", WrittenFile(keys, 0));
  std::string changed = text;
  changed[Records(text, "B")[7].first + 3] ^= 1;
  igctest::WriteFile(dir.path() / "changed.igc", changed);
  igctest::WriteFile(dir.path() / "empty.igc", "");
  const std::string data = std::string(LOGVANE_SHARED_DATA) + "/igc/";

  struct Case {
    std::string path;
    IgcVerifyOutcome outcome;
    const char* text;  // nullptr: the system's text
    const char* caption;
    ui::Icon icon;
  };
  const Case cases[] = {
      {dir.file("ours.igc"), IgcVerifyOutcome::Passed, "Security check PASSED", "Security check", ui::Icon::None},
      {dir.file("plain.igc"), IgcVerifyOutcome::NoSecurityRecord, "No security record", "Security check",
       ui::Icon::None},
      {dir.file("changed.igc"), IgcVerifyOutcome::Failed, "Security check FAILED", "Security check",
       ui::Icon::Stop},
      {data + "vali3_brauniger-compeo_fail-sample_TAMPERED.igc", IgcVerifyOutcome::Failed,
       "Security check FAILED", "Security check", ui::Icon::Stop},
      {data + "xcsoar_grecord64a.igc", IgcVerifyOutcome::Failed, "Security check FAILED", "Security check",
       ui::Icon::Stop},
      {dir.file("empty.igc"), IgcVerifyOutcome::Unreadable, "File is empty", "Reading track log file",
       ui::Icon::Stop},
      {dir.file("missing.igc"), IgcVerifyOutcome::Unreadable, nullptr, "Error opening file",
       ui::Icon::Information},
      {dir.path().string(), IgcVerifyOutcome::Unreadable, nullptr, "Error opening file",
       ui::Icon::Information},
      {"/dev/null", IgcVerifyOutcome::Unreadable, nullptr, "Error opening track log file",
       ui::Icon::Information},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    ui::headless::HeadlessUi ui(err);
    EXPECT_EQ(VerifyIgcFile(ui, c.path, keys), c.outcome) << c.path;
    ASSERT_EQ(ui.messages().size(), 1u) << c.path;
    const ui::Message m = ui.messages()[0];
    if (c.text) {
      EXPECT_EQ(m.text, c.text) << c.path;
    }
    EXPECT_FALSE(m.text.empty());
    EXPECT_EQ(m.caption, c.caption) << c.path;
    EXPECT_EQ(m.icon, c.icon) << c.path;
  }
}
