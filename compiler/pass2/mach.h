// Module mach: 68000 instruction encoder, registers, stack slots and operand access.
#pragma once
#include <cstdint>

#include "pass2.h"

// ---- registers and temporaries --------------------------------------------------------------
constexpr int D0 = 0, D1 = 1, D2 = 2, D3 = 3, D4 = 4, D5 = 5, D6 = 6, D7 = 7;
constexpr int A0 = 8, A1 = 9, A2 = 10, A3 = 11, A4 = 12, A5 = 13, A6 = 14, A7 = 15;
constexpr int FIRST_SLOT = 16;       // entries 16-49 are stack slots below A4
constexpr int REGISTER_ENTRIES = 50;
constexpr int SLOT_AREA = 1024;      // bytes shared by all slots
constexpr int FIRST_TMPID = 5000;
constexpr int TMPIDS = 50;
constexpr int ANY_REGISTER = 20;
constexpr int RESERVED = -2;         // tmpid of A1, A4-A7: never allocated

struct register_descriptor {
  int tmpid = -1;        // -1 free
  int16_t disp = 0;      // address register: d16 of 'O' access; slot: end offset below A4
  int size = 0;          // bytes of the value
  int extent = 0;        // slot: bytes it takes of the slot area (0 = empty)
  char type = 0;         // 'I' 'R' 'B' 'P' 'E' 'N' 'L', 'T' a slot holding an address
  char access = 0;       // address registers: 'O' d16(An), 'A' (An), 'V' An itself
  bool sys_element = false;  // an element of a system-variable array
  bool pinned = false;   // in use by the current handler: not the first choice to spill
  char ref_type = 0;     // 'T' slot: type and size of the value it points at
  int ref_size = 0;
};

extern register_descriptor reg_table[REGISTER_ENTRIES];
extern int tmp_table[TMPIDS];    // tmpid - 5000 -> register entry, -1 free

bool is_tmpid(int32_t w);
int tmp_register(int tmpid);     // register entry of a live temporary
register_descriptor& tmp_descriptor(int tmpid);
int temporaries_in_use();
int deepest_slot_extent();

void reset_registers(int slot_base);
int new_tmpid(int reg);
void release_tmpid(int tmpid);
int alloc_data_register(int n, int size, char type);
int alloc_address_register(int n, int size, char type, char access);
int alloc_stack_slot(int size, char type);
void spill_register(int r);
// Moves a register's temporary into a stack slot, whatever registers are free.
void spill_to_slot(int r);
// Registers used by the current handler are spilled only when nothing else can be.
void unpin_registers();

// ---- instruction kinds, conditions, modes ---------------------------------------------------
enum instruction_kind {
  K_ADD = 0, K_ADDA = 1, K_ADDQ = 2, K_AND = 3, K_BCC_S = 6, K_BCC_W = 7, K_CLR = 9,
  K_CMP = 10, K_EOR = 12, K_EORI = 13, K_LEA = 16, K_MOVE = 20, K_MOVEQ = 21, K_MOVE_B = 23,
  K_NEG = 25, K_NOT = 26, K_OR = 27, K_RTS = 31, K_SCC = 32, K_SUB = 33, K_SUBQ = 34,
  K_TST = 35, K_TRAPV = 54, K_ANDI = 56
};
// Conditions are passed as 37 + cc; 53 stands for cc 0 (BRA, ST).
enum condition_kind {
  C_NE = 43, C_EQ = 44, C_PL = 47, C_GE = 49, C_LT = 50, C_GT = 51, C_LE = 52, C_T = 53
};
constexpr int M_DN = 0, M_AN = 1, M_IND = 2, M_POSTINC = 3, M_PREDEC = 4, M_DISP = 5;

// An effective address as the encoder takes it.
struct ea {
  int mode = M_DN;
  int reg = 0;           // register entry number 0-15
  int16_t disp = 0;      // mode 5
  char type = 'I';       // decides byte or long size
  int size = 4;
  int owned = 0;         // a temporary made for this access that the user releases
};
ea ea_dn(int reg, char type = 'I');
ea ea_an(int reg);
ea ea_ind(int reg, char type = 'I');
ea ea_disp(int reg, int16_t disp, char type = 'I');
ea ea_predec(int reg);
ea ea_postinc(int reg);
void release_ea(const ea& e);

void emit_word(uint16_t w);
void emit_long(uint32_t v);
void encode_two_operand(int kind, const ea& src, const ea& dst);
void emit_immediate(int kind, int32_t value, int mode, int reg, int16_t disp = 0);
void emit_single_operand(int kind, const ea& e);
void emit_branch(int kind, int cond, int32_t arg);
void emit_trap(int n);
void emit_trap_call(int n, uint16_t routine);
void emit_return(int kind);

// Common forms built from the kinds.
void emit_pop(int reg, int32_t bytes);            // ADDQ.L/ADDA.L #bytes,An; nothing for 0
void emit_move_imm(int32_t value, const ea& dst); // MOVE.L #value,<ea>

// ---- operands ---------------------------------------------------------------------------
// An operand as the operand stack holds it: temp marks a temporary made by a
// handler; every other word is a symbol index, a position or a plain number.
struct operand {
  int32_t word = 0;
  bool temp = false;
};
operand temp_operand(int tmpid);
const icd_symbol_record& operand_symbol(const operand& x);   // fatal 10 when out of range
char operand_type(const operand& x);
int operand_size(const operand& x);
bool is_constant(const operand& x);
int32_t constant_bits(const icd_symbol_record& s);   // REAL constants as single precision

ea operand_value(const operand& x);      // for reading (with the read check)
ea operand_address(const operand& x);    // for writing
ea operand_pointer(const operand& x);    // the address itself in An, (An)
int load_operand(const operand& x, int n);
void push_value(const operand& x, int stack_reg);
int push_address(const operand& x, int stack_reg);  // returns a slot made for a copy, or 0
operand int_to_real(const operand& x);
void move_operand(const operand& from, const operand& to);
int data_size(char type, uint8_t axis_mask);     // bytes of a value of that type
int axis_count(uint8_t mask);
