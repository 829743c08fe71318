// corvane-bench-inputs WORK: makes the inputs that scripts/bench times.
//
//   WORK/hash-64mib.bin        67,108,864 bytes, the largest file --hash takes
//   WORK/records-1mib.112      realistic declarations filling the records limit
//   WORK/fpc/                  Pascal units over the same declarations, and
//                              size checks of every type as the reader laid it out
//   WORK/fpc-a49/              the same for the A49 reference records file
//   WORK/large/                an A49 installation whose data/mbases.dat holds
//                              the most message-base records that fit 16 MiB
//   WORK/mbases-pristine.dat   a copy of that file, to put back between writes
//   WORK/set-record.ini        a request that renames one record of it
//   WORK/history/              an A49 installation whose data/mbases.dat holds
//                              the most message-base records that fit 1 MiB,
//                              for the 100 commits that corvane-backups log reads
//
// Each input is proven before it is used: the records files load with the
// program's own reader, the DAT file has the size its layout says.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/dat_records.h"
#include "bench/records_text.h"
#include "layout/load_catalog.h"
#include "layout/record_catalog.h"
#include "layout/records_file.h"
#include "support/installation.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr std::size_t kHashLimit = 67108864;    // --hash takes at most 64 MiB
constexpr std::size_t kRecordsLimit = 1048576;  // records.112 joined text
constexpr std::int64_t kDatLimit = 16777216;    // a DAT file read whole
constexpr const char* kListedFile = "mbases.dat";
constexpr const char* kListedType = "RecMessageBase";

void MakeHashInput(const fs::path& path) {
  Bytes bytes(kHashLimit);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<std::uint8_t>(x >> (8 * b));
  }
  WriteFileBytes(path.string(), bytes);
}

// A unit whose interface is the records file, and a second unit that
// refuses to compile when the compiler lays out any type at another size
// than the program's reader did.
void WritePascalUnits(const fs::path& dir, const std::string& unit, const std::string& include,
                      const TRecordCatalog& catalog) {
  fs::create_directories(dir);
  WriteFileText((dir / (unit + ".pas")).string(),
                "unit " + unit + ";\r\ninterface\r\n{$DEFINE WINDOWS}\r\n{$I " + include +
                    "}\r\nimplementation\r\nend.\r\n");
  std::string check =
      "unit " + unit + "check;\r\ninterface\r\nuses " + unit + ";\r\nimplementation\r\n";
  for (const TRecordType* type : catalog.DeclaredTypes()) {
    check += "{$if sizeof(" + type->Name + ") <> " + std::to_string(type->Size) + "}{$error " +
             type->Name + " is not " + std::to_string(type->Size) + " bytes}{$endif}\r\n";
  }
  check += "end.\r\n";
  WriteFileText((dir / (unit + "check.pas")).string(), check);
}

std::size_t LeafCount(const TRecordCatalog& catalog) {
  std::size_t leaves = 0;
  for (const TRecordType* type : catalog.DeclaredTypes()) leaves += type->Leaves.size();
  return leaves;
}

void MakeRecordsInputs(const fs::path& work) {
  const fs::path records = work / "records-1mib.112";
  const std::string text = bench::RecordsText(kRecordsLimit);
  WriteFileText(records.string(), text);
  auto catalog = LoadRecordsFile(records.string());
  WritePascalUnits(work / "fpc", "benchrecords", "../records-1mib.112", *catalog);
  std::cout << "records-1mib.112: " << text.size() << " characters, "
            << catalog->DeclaredTypes().size() << " types, " << LeafCount(*catalog) << " leaves\n";

  const fs::path a49 = work / "fpc-a49";
  fs::create_directories(a49);
  WriteFileBytes((a49 / "records.112").string(), SourceFile("qualification/A49/records.112"));
  // The reader puts a quoted blank where the file includes its build stamp.
  WriteFileText((a49 / "version.inc").string(), "' '\r\n");
  auto reference = LoadRecordsFile((a49 / "records.112").string());
  WritePascalUnits(a49, "a49records", "records.112", *reference);
}

struct MessageBases {
  Bytes image;
  std::int64_t count = 0;
};

// An A49 installation in WORK/NAME whose mbases.dat holds the most records
// that fit `bytes`.
MessageBases MakeMessageBaseInstallation(const fs::path& work, const char* name,
                                         std::int64_t bytes) {
  InstallationOptions options;
  options.root = (work / name).string();
  fs::remove_all(options.root);
  Installation install(options);
  auto catalog = LoadRecordCatalog(install.Root());
  const TRecordType* type = catalog->FindType(kListedType);
  if (type == nullptr || !type->Storable) throw std::runtime_error("no storable RecMessageBase");
  MessageBases bases{{}, bytes / type->Size};
  bases.image = bench::MakeRecords(*type, bases.count);
  install.WriteFile(std::string("data/") + kListedFile, bases.image);
  std::cout << name << "/data/" << kListedFile << ": " << bases.count << " records of "
            << type->Size << " bytes, " << bases.image.size() << " bytes\n";
  return bases;
}

void MakeLargeInstallation(const fs::path& work) {
  const MessageBases bases = MakeMessageBaseInstallation(work, "large", kDatLimit);
  WriteFileBytes((work / "mbases-pristine.dat").string(), bases.image);
  const std::int64_t middle = bases.count / 2;
  WriteFileText((work / "set-record.ini").string(),
                "[Match]\r\nIndex=" + std::to_string(middle) +
                    "\r\n\r\n[Fields]\r\nName=Renamed by the benchmark\r\nMaxMsgs=5000\r\n");
  std::cout << "set-record.ini selects Index=" << middle << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: corvane-bench-inputs WORK-DIRECTORY\n";
    return 2;
  }
  try {
    const fs::path work = fs::absolute(argv[1]);
    fs::create_directories(work);
    MakeHashInput(work / "hash-64mib.bin");
    MakeRecordsInputs(work);
    MakeLargeInstallation(work);
    MakeMessageBaseInstallation(work, "history", 1048576);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "corvane-bench-inputs: " << e.what() << "\n";
    return 1;
  }
}
