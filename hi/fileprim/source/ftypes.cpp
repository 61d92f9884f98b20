/*
 * Holds the constant tables that say which companion files go along when a project file is
 * renamed, deleted, copied or recovered, and the two lookups that reach them. Each row points at
 * short extension arrays and carries their lengths, so a caller fetches a row by its type code and
 * walks its lists. The tables are never written, and the pointers the lookups return stay valid
 * for the whole run.
 */
#include "ftypes.h"

namespace {

using enum companion_op;

constexpr companion ren_rlx[] = {{"obj", delete_it}, {"doc", delete_it}, {"pbk", rename_it}, {"upd", rename_it}};
constexpr companion ren_con[] = {{"usr", delete_it}, {"ncd", delete_it}, {"map", delete_it}, {"rpt", delete_it},
                                 {"mtb", delete_it}};
constexpr companion ren_rng[] = {{"dio", rename_it}, {"doc", delete_it}, {"rbk", rename_it}, {"dbk", rename_it}};
constexpr companion ren_qpr[] = {{"abi", rename_it}, {"doc", rename_it}, {"bak", rename_it}};
constexpr companion ren_vor[] = {{"lis", delete_it}, {"vbk", rename_it}, {"tre", rename_it}, {"tbk", rename_it},
                                 {"qob", rename_it}};
constexpr companion ren_msg[] = {{"ims", rename_it}, {"mrp", rename_it}};
constexpr companion ren_sd[] = {{"dfe", rename_it}};

// Each delete list holds the same extensions as its type's rename list, though not always in the
// same order; a new companion has to go into both to keep that.
constexpr const char* del_rlx[] = {"obj", "doc", "pbk", "upd"};
constexpr const char* del_con[] = {"usr", "ncd", "map", "rpt", "mtb"};
constexpr const char* del_rng[] = {"dio", "doc", "rbk", "dbk"};
constexpr const char* del_qpr[] = {"doc", "abi", "bak"};
constexpr const char* del_vor[] = {"vbk", "tre", "tbk", "lis", "qob"};
constexpr const char* del_msg[] = {"ims", "mrp"};
constexpr const char* del_sd[] = {"dfe"};

constexpr const char* cpy_rng[] = {"dio"};
constexpr const char* cpy_qpr[] = {"doc", "abi"};
constexpr const char* cpy_vor[] = {"tre"};
constexpr const char* cpy_msg[] = {"ims", "mrp"};
constexpr const char* cpy_sd[] = {"dfe"};

// Fills a pointer field and its count field together: N(ren_msg) becomes ren_msg, 2. The argument
// must be the array itself, since sizeof on a pointer would give a wrong count.
#define N(a) a, uint8_t(sizeof(a) / sizeof(a[0]))
#define NONE nullptr, 0

// The position of a row must equal its code, because find_file_type indexes the table without
// comparing codes. Extensions are not unique: codes 5, 7 and 8 are all "doc".
constexpr file_type_entry file_types[FILE_TYPE_COUNT] = {
    {0, "rlx", "RLX", N(ren_rlx), N(del_rlx), NONE},
    {1, "con", "RLX", N(ren_con), N(del_con), NONE},
    {2, "rng", "IO", N(ren_rng), N(del_rng), N(cpy_rng)},
    {3, "qpr", "QPR", N(ren_qpr), N(del_qpr), N(cpy_qpr)},
    {4, "map", "RLX", NONE, NONE, NONE},
    {5, "doc", "RLX", NONE, NONE, NONE},
    {6, "rpt", "RLX", NONE, NONE, NONE},
    {7, "doc", nullptr, NONE, NONE, NONE},
    {8, "doc", nullptr, NONE, NONE, NONE},
    {9, "vor", "VORNE", N(ren_vor), N(del_vor), N(cpy_vor)},
    {10, "vn", "VORNE", NONE, NONE, NONE},
    {11, "lis", nullptr, NONE, NONE, NONE},
    {12, "err", nullptr, NONE, NONE, NONE},
    {13, "bak", nullptr, NONE, NONE, NONE},
    {14, "vbk", nullptr, NONE, NONE, NONE},
    {15, "pbk", nullptr, NONE, NONE, NONE},
    {16, "upd", nullptr, NONE, NONE, NONE},
    {17, "rbk", nullptr, NONE, NONE, NONE},
    {18, "qob", nullptr, NONE, NONE, NONE},
    {19, "msg", "RLX", N(ren_msg), N(del_msg), N(cpy_msg)},
    {20, "mrp", nullptr, NONE, NONE, NONE},
    {21, "ppg", "PP", NONE, NONE, NONE},
    {22, "sd", "VORNE", N(ren_sd), N(del_sd), N(cpy_sd)},
    {23, "dfe", nullptr, NONE, NONE, NONE},
};

constexpr recover_step rec_qpr[] = {{delete_it, "abi", nullptr}, {delete_it, "doc", nullptr}};
// The present tre is deleted first, so its name is free when tbk is renamed to it.
constexpr recover_step rec_vor[] = {{delete_it, "tre", nullptr}, {rename_it, "tbk", "tre"},
                                    {delete_it, "lis", nullptr}, {delete_it, "qob", nullptr}};
constexpr recover_step rec_rlx[] = {{delete_it, "obj", nullptr}, {delete_it, "doc", nullptr}};
constexpr recover_step rec_rng[] = {{delete_it, "dio", nullptr}, {rename_it, "dbk", "dio"},
                                    {delete_it, "doc", nullptr}};

constexpr recover_entry recover_types[] = {
    {13, "qpr", N(rec_qpr)}, {14, "vor", N(rec_vor)}, {15, "rlx", N(rec_rlx)},
    {16, "rlx", N(rec_rlx)}, {17, "rng", N(rec_rng)},
};

#undef N
#undef NONE

}  // namespace

const file_type_entry* find_file_type(int code) {
  if (code < 0 || code >= FILE_TYPE_COUNT) return nullptr;
  return &file_types[code];
}

const recover_entry* find_recover_type(int code) {
  // These codes start at 13, so the rows are searched, not indexed: 16 finds the fourth row, which
  // shares its steps with 15, and 18 ends in nullptr.
  for (const auto& r : recover_types)
    if (r.backup_code == code) return &r;
  return nullptr;
}
