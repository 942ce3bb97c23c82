// Reading a plan's text: the forms a spreadsheet or an editor may give it, and the faults that
// must name their file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "conversion/Plan.h"
#include "tests/support/TestDatabases.h"

namespace conversion {

// Lets gtest print a TPlanRow in failure messages as {line, "code", table/direct/purchase}; being
// in namespace conversion, it is found through argument-dependent lookup.
void PrintTo(const TPlanRow& row, std::ostream* out) {
  *out << "{" << row.Line << ", \"" << row.UserCode << "\", " << row.Taxes[0] << "/" << row.Taxes[1]
       << "/" << row.Taxes[2] << "}";
}

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kHeader = "Cód. Artigo;Novo IVA Mesa;Novo IVA Directo;Novo IVA Compra";

struct TReadCase {
  const char* name;
  std::string text;
  std::vector<TPlanRow> rows;
};

const TReadCase kReadCases[] = {
    {"mark and CR LF",
     kBom + kHeader + "\r\nA01;3;;2\r\nA02;;1;\r\n",
     {{2, "A01", {3, 0, 2}}, {3, "A02", {0, 1, 0}}}},
    {"no mark, bare LF, no last line end", kHeader + "\nA01;3;1;2", {{2, "A01", {3, 1, 2}}}},
    {"blank lines, and the empty rows a spreadsheet leaves",
     "\n\n" + kHeader + "\n\nA01;1;;\n;;;\n  ; ;;\n",
     {{5, "A01", {1, 0, 0}}}},
    {"the header alone", kBom + kHeader + "\r\n", {}},
    {"an empty text", "", {}},
    {"surrounding spaces", kHeader + "\n  A 01  ; 3 ;  ; 0 \n", {{2, "A 01", {3, 0, 0}}}},
    {"a quoted user code with the separator and a quote",
     kHeader + "\n\"A;\"\"1\"\"\";1;2;3\n",
     {{2, "A;\"1\"", {1, 2, 3}}}},
    {"a user code written behind the formula apostrophe",
     kHeader + "\n'-12;1;;\n'=X;2;;\n",
     {{2, "-12", {1, 0, 0}}, {3, "=X", {2, 0, 0}}}},
    {"an apostrophe that marks no formula stays",
     kHeader + "\n\"'A\";1;;\n",
     {{2, "'A", {1, 0, 0}}}},
    {"fields after the fourth ignored",
     kHeader + ";Notas\nA01;1;2;3;barato;x\n",
     {{2, "A01", {1, 2, 3}}}},
    {"a quoted line break counts as a line of the file",
     kHeader + "\n\"A\n1\";1;;\nA02;2;;\n",
     {{2, "A\n1", {1, 0, 0}}, {4, "A02", {2, 0, 0}}}},
    {"an empty user code is read (the list decides)", kHeader + "\n;1;;\n", {{2, "", {1, 0, 0}}}},
};

TEST(PlanText, ReadsTheFormsAFileMayTake) {
  for (const TReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // Comparing whole vectors checks line numbers as well as codes and taxes.
    EXPECT_EQ(ReadPlanText(c.text), c.rows);
  }
}

struct TFaultCase {
  const char* name;
  std::string text;
  int line;
  const char* cause;  // the end of the message
};

const TFaultCase kFaultCases[] = {
    {"a tax that is not a number", kHeader + "\nA01;x;;\n", 2,
     "o Novo IVA Mesa \"x\" não é um número inteiro."},
    {"a tax with decimals", kHeader + "\nA01;;2,5;\n", 2,
     "o Novo IVA Directo \"2,5\" não é um número inteiro."},
    {"a tax beyond a whole number's range", kHeader + "\nA01;;;99999999999\n", 2,
     "o Novo IVA Compra \"99999999999\" não é um número inteiro."},
    {"a tax with a sign", kHeader + "\nA01;+3;;\n", 2,
     "o Novo IVA Mesa \"+3\" não é um número inteiro."},
    {"too few fields", kHeader + "\nA01;1;;\nA02;1\n", 3,
     "tem 2 campos; cada artigo precisa de 4 (o código do artigo e os três novos IVA), "
     "separados por \";\"."},
    {"a line of another separator", kHeader + "\nA01,1,2,3\n", 2, "tem 1 campo; cada artigo"},
    {"an unclosed quote", kHeader + "\nA01;1;;\n\"A02;1;;\nA03;1;;\n", 3, "aspas por fechar."},
};

TEST(PlanText, FaultsNameTheFileAndTheLine) {
  for (const TFaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    // Each fault is read with and without a file name, since the message prefix differs: "Linha N:
    // " alone, or "Plano \"file\", linha N: ".
    const std::string fileNames[] = {"", "/tmp/plano.csv"};
    for (const std::string& fileName : fileNames) {
      try {
        ReadPlanText(c.text, fileName);
        ADD_FAILURE() << "no error";
      } catch (const EPlanError& error) {
        EXPECT_EQ(error.Line(), c.line);
        EXPECT_EQ(error.FileName(), fileName);
        const std::string where =
            fileName.empty() ? "Linha " + std::to_string(c.line) + ": "
                             : "Plano \"" + fileName + "\", linha " + std::to_string(c.line) + ": ";
        const std::string message = error.what();
        // rfind at position 0 is a starts-with test on the message.
        EXPECT_EQ(message.rfind(where + c.cause, 0), 0u) << message;
      }
    }
  }
}

TEST(PlanText, ProblemsAreListedTwentyAtMost) {
  std::vector<TPlanProblem> problems;
  for (int line = 2; line < 25; ++line)
    problems.push_back({line, "A" + std::to_string(line), "artigo desconhecido ou apagado."});
  problems.push_back({25, "", "Novo IVA Mesa: IVA 7 desconhecido."});
  // A single problem has no line break after it.
  EXPECT_EQ(PlanProblemsText({problems.begin(), problems.begin() + 1}),
            "Linha 2: A2: artigo desconhecido ou apagado.");
  const std::string text = PlanProblemsText(problems);
  // 20 problems take 19 line breaks between them, plus one before "… e mais 4.", making 20; the 4
  // is 24 - 20.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
  EXPECT_NE(text.find("\r\nLinha 21: A21: artigo desconhecido ou apagado.\r\n… e mais 4."),
            std::string::npos)
      << text;
  // An empty user code is shown as "(sem código)".
  EXPECT_EQ(PlanProblemsText({problems.back()}),
            "Linha 25: (sem código): Novo IVA Mesa: IVA 7 desconhecido.");
}

TEST(PlanText, WrittenPlansReadBackTheSame) {
  // A unique name in the temporary folder keeps separate runs from overwriting each other's file.
  const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("plan") + ".csv";
  const std::vector<TPlanRow> rows = {{2, "A01", {3, 0, 2}},
                                      {3, "-12", {0, 0, 4}},
                                      {4, "=1+1", {1, 1, 1}},
                                      {5, "Pão; \"Ló\"", {0, 5, 0}},
                                      {6, "A06", {0, 0, 0}}};
  WritePlanFile(file, rows);
  EXPECT_EQ(ReadPlanFile(file), rows);
  std::ifstream written(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(written), {}};
  // The written file has a byte order mark, the header and CR LF endings, with zero taxes as empty
  // cells. Codes starting with - or = are quoted behind an apostrophe, and a separator or quote
  // forces quoting, with inner quotes doubled.
  EXPECT_EQ(bytes,
            kBom + kHeader +
                "\r\nA01;3;;2\r\n\"'-12\";;;4\r\n\"'=1+1\";1;1;1\r\n\"Pão; \"\"Ló\"\"\";;5;\r\n"
                "A06;;;\r\n");
  std::filesystem::remove(file);
}

TEST(PlanText, UnreadableAndUnwritableFilesNameTheFile) {
  const std::string folder = testdb::TempDir() + "/" + testdb::UniqueName("planfolder");
  std::filesystem::create_directories(folder);
  for (const std::string& path : {folder + "/none.csv", folder}) {
    try {
      ReadPlanFile(path);
      ADD_FAILURE() << path;
    } catch (const EPlanError& error) {
      EXPECT_EQ(error.FileName(), path);
      EXPECT_EQ(error.Line(), 0);
      EXPECT_NE(std::string(error.what()).find("plano \"" + path + "\""), std::string::npos)
          << error.what();
    }
  }
  try {
    // The parent folder does not exist, so the file cannot be created.
    WritePlanFile(folder + "/missing/plano.csv", {{2, "A01", {1, 0, 0}}});
    ADD_FAILURE();
  } catch (const EPlanError& error) {
    EXPECT_EQ(
        std::string(error.what())
            .rfind("Não foi possível gravar o plano \"" + folder + "/missing/plano.csv\".", 0),
        0u)
        << error.what();
  }
  // Removes the folder the test made, with whatever it holds.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace conversion
