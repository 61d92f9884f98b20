// Module mach: turns the handlers' requests into 68000 words and keeps track of
// where every temporary value lives (D0-D6, A0/A2/A3 or a stack slot below A4).
#include "mach.h"

#include <bit>

// Turns operand requests into 68000 instruction words while tracking which register or stack slot
// holds each temporary. A request usually resolves an operand to an effective address, allocates
// or evicts registers on the way, and then passes through the encoder, which appends words to
// p2.code. reg_table (entry to temporary) and tmp_table (temporary to entry) are inverse maps and
// must change together. reset_registers has to run before any allocation, because it marks entries
// free and creates the slot area. An eviction emits code and moves a temporary but keeps its id,
// so hold ids across allocations rather than register numbers.
register_descriptor reg_table[REGISTER_ENTRIES];
// Indexed by id minus FIRST_TMPID; holds the index of the reg_table entry, or -1 while the id is
// free.
int tmp_table[TMPIDS];

namespace {

// Distance below A4 at which the first slot begins; slot positions are the running sum of extents
// from here.
int slot_base = 2;
int deepest = 2;
char last_base_class = 'H';   // globals of another class use the last base selected

bool is_byte_type(char t) { return t == 'B' || t == 'L'; }

// Field value of a register in an effective address.
int field(int reg) { return reg >= A0 ? reg - A0 : reg; }

// Mode 5 with displacement 0 is emitted as (An).
ea normalised(ea e) {
  // The opcode's mode bits and the extension word must agree, so the encoders normalise before
  // computing either; the shorter mode also saves a word.
  if (e.mode == M_DISP && e.disp == 0) e.mode = M_IND;
  return e;
}

// 0 selects byte and 2 selects long; word size is not produced. An address register as destination
// is forced to long because the 68000 has no byte operations on An.
int size_field(const ea& dst) {
  return (is_byte_type(dst.type) && dst.mode != M_AN) ? 0 : 2;
}

void emit_extension(const ea& e) {
  if (e.mode == M_DISP) emit_word(uint16_t(e.disp));
}

void check_code_room(uint32_t words) {
  if (p2.code_count + words > CODE_ARRAY_WORDS) pass2_fatal(9);
}

// Binds a live temporary to another register entry (the old entry becomes free).
void rebind(int tmpid, int to) {
  int from = tmp_table[tmpid - FIRST_TMPID];
  // Copied by value before the old entry is cleared, so the new entry still receives the id, the
  // type and the pin. Extent belongs to the place and not to the value, hence it is restored
  // afterwards.
  register_descriptor d = reg_table[from];
  reg_table[from].tmpid = -1;
  register_descriptor& n = reg_table[to];
  int keep_extent = n.extent;
  int16_t keep_disp = n.disp;
  n = d;
  n.extent = keep_extent;
  if (to >= FIRST_SLOT) n.disp = keep_disp;   // a slot keeps its place
  tmp_table[tmpid - FIRST_TMPID] = to;
}

// Entries lie in stack order and those with extent 0 occupy no space, so the nearest nonzero entry
// on each side is the true neighbour. With extents 4 (live), 4 (being freed), 100 (free), the
// result is 4, 104, 0. The caller must already have cleared the slot's tmpid.
void free_slot_merging(int reg) {
  register_descriptor& s = reg_table[reg];
  for (int j = reg + 1; j < REGISTER_ENTRIES; ++j) {
    if (reg_table[j].extent == 0) continue;
    if (reg_table[j].tmpid == -1) {
      s.extent += reg_table[j].extent;
      reg_table[j].extent = 0;
    }
    break;
  }
  for (int j = reg - 1; j >= FIRST_SLOT; --j) {
    if (reg_table[j].extent == 0) continue;
    if (reg_table[j].tmpid == -1) {
      reg_table[j].extent += s.extent;
      s.extent = 0;
    }
    break;
  }
}

// Takes a slot for a value of size bytes; returns its register entry.
int take_slot(int size) {
  // First fit: offset is the sum of the extents passed so far, so every skipped entry must add its
  // extent or later slots would overlap. A size of 0 matches nothing and ends in the fatal call.
  int offset = slot_base;
  for (int i = FIRST_SLOT; i < REGISTER_ENTRIES; ++i) {
    register_descriptor& s = reg_table[i];
    if (s.tmpid == -1 && s.extent >= size && size > 0) {
      int need = size;
      // Values of even size need an even displacement, since the 68000 faults on long access at
      // odd addresses. With offset 3 and size 4, need becomes 5 and the slot is -8(A4), leaving
      // one padding byte. A hole of exactly 4 bytes there has no room for the padding and is
      // skipped.
      if (size % 2 == 0 && offset % 2 != 0) {
        if (s.extent > size)
          need = size + 1;
        else {
          offset += s.extent;
          continue;
        }
      }
      // The slot is reached as -d16(A4), and the frame's LEA takes the deepest
      // extent: beyond -32768 either would wrap into a wrong address.
      if (offset + need > 32768) pass2_fatal(7);
      // The remainder can only move to the directly following entry, and only if that is free, or
      // the order of the slots would break. Otherwise this slot keeps the surplus in its extent
      // until it is released.
      int rest = s.extent - need;
      if (rest > 0 && i + 1 < REGISTER_ENTRIES && reg_table[i + 1].tmpid == -1) {
        reg_table[i + 1].extent += rest;
        s.extent = need;
      }
      // Stored as a positive distance and negated on use. The limit case 32768 wraps to -32768
      // here, and negating and narrowing it again yields -32768, the correct displacement.
      s.disp = int16_t(offset + need);
      if (offset + need > deepest) deepest = offset + need;
      return i;
    }
    offset += s.extent;
  }
  pass2_fatal(17);
}

ea slot_ea(int reg) {
  const register_descriptor& s = reg_table[reg];
  ea e = ea_disp(A4, int16_t(-s.disp), s.type);
  e.size = s.size;
  return e;
}

// Loads the base of a variable into a fresh address register; returns the
// access as the symbol's value sits relative to it.
ea variable_access(const icd_symbol_record& s, bool want_pointer) {
  char type = s.data_type;
  int size = s.kind == 'A' ? 4 : data_size(type, s.axis_mask);
  char sc = s.storage_class;
  if (s.kind == 'M') sc = 'U';
  // Only H and S accesses update last_base_class, so the base chosen for other classes depends on
  // the order in which variables were accessed since the last reset.
  if (sc != 'H' && sc != 'S' && sc != 'T' && sc != 'U') sc = last_base_class;
  int t = alloc_address_register(ANY_REGISTER, size, type, 'O');
  int an = tmp_register(t);
  // The descriptor must describe the same address as the returned access, because a later spill
  // rebuilds the address from its access and disp fields.
  register_descriptor& d = reg_table[an];
  ea e;
  e.type = type;
  e.size = size;
  e.owned = t;
  switch (sc) {
    case 'H':
    case 'S':
      last_base_class = sc;
      encode_two_operand(K_MOVE, sc == 'H' ? ea_ind(A1) : ea_disp(A1, 4), ea_an(an));
      if (want_pointer) {
        // With storage offset 0 this becomes LEA (An),An, which the encoder drops, so no word is
        // emitted.
        encode_two_operand(K_LEA, ea_disp(an, s.storage_offset), ea_an(an));
        d.access = 'A';
        e.mode = M_IND;
      } else {
        d.disp = s.storage_offset;
        e = normalised(ea_disp(an, s.storage_offset, type));
      }
      break;
    case 'T':
      if (want_pointer) {
        encode_two_operand(K_LEA, ea_disp(A4, s.storage_offset), ea_an(an));
        d.access = 'A';
        e.mode = M_IND;
      } else {
        // A4 is copied so that the access owns an ordinary temporary register, which the caller
        // can release like that of any other class.
        encode_two_operand(K_MOVE, ea_an(A4), ea_an(an));
        d.disp = s.storage_offset;
        e = normalised(ea_disp(an, s.storage_offset, type));
      }
      break;
    default:   // 'U': the frame holds the argument's address
      encode_two_operand(K_MOVE, ea_disp(A4, s.storage_offset), ea_an(an));
      d.access = 'A';
      e.mode = M_IND;
      break;
  }
  // Offset 0 folds the access to (An), so the register already holds the complete address and is
  // marked accordingly.
  if (e.mode == M_IND) d.access = 'A';
  e.reg = an;
  e.type = type;
  e.size = size;
  e.owned = t;
  return e;
}

// Pushes the address register as the trap's argument and selects the trap by type; no pop is
// emitted here, unlike after the trap 11 calls.
void read_check(int an, char type) {
  encode_two_operand(K_MOVE, ea_an(an), ea_predec(A7));
  if (is_byte_type(type))
    emit_trap(8);
  else if (type == 'P' && p2.control_type == 3)
    emit_trap(13);
  else
    emit_trap(6);
}

// The access of a live temporary; a slot holding an address is first loaded
// back into an address register.
ea temp_access(int tmpid, bool reading) {
  int r = tmp_register(tmpid);
  // Pinning steers later allocations in the same request away from this register. rebind copies
  // the flag, so it survives a reload from a slot.
  reg_table[r].pinned = true;
  register_descriptor& d = reg_table[r];
  if (r >= FIRST_SLOT && d.type == 'T') {
    int16_t disp = d.disp;
    char type = d.ref_type;
    int size = d.ref_size;
    bool sys = d.sys_element;
    int an = A3;
    // A3 is preferred, then A2; A0 is the fallback and is evicted if it is live. The slot being
    // reloaded still has its owner at that point, so the eviction cannot take its space.
    if (reg_table[A3].tmpid != -1) an = reg_table[A2].tmpid == -1 ? A2 : A0;
    if (reg_table[an].tmpid != -1) spill_register(an);
    encode_two_operand(K_MOVE, ea_disp(A4, int16_t(-disp)), ea_an(an));
    rebind(tmpid, an);
    // Only after the load has been emitted and rebind has cleared the owner may the space be
    // merged into its neighbours.
    free_slot_merging(r);
    // rebind carried over the slot's type 'T', which describes the stored address. The saved
    // reference fields restore the type and size of what it points to.
    register_descriptor& n = reg_table[an];
    n.type = type;
    n.size = size;
    n.access = 'A';
    n.disp = 0;
    n.sys_element = sys;
    r = an;
  }
  const register_descriptor& c = reg_table[r];
  if (r < A0) return ea_dn(r, c.type);
  if (r >= FIRST_SLOT) return slot_ea(r);
  ea e;
  e.reg = r;
  e.type = c.type;
  e.size = c.size;
  // 'V' means the register itself is the value, 'O' means a base plus disp, and anything else a
  // complete address. Only the last form gets a read check, and only for types E, L and N.
  if (c.access == 'V') {
    e.mode = M_AN;
  } else if (c.access == 'O') {
    e = normalised(ea_disp(r, c.disp, c.type));
    e.size = c.size;
  } else {
    e.mode = M_IND;
    if (reading && (c.type == 'E' || c.type == 'L' || c.type == 'N')) read_check(r, c.type);
  }
  return e;
}

}  // namespace

// ---- tables -----------------------------------------------------------------------------

bool is_tmpid(int32_t w) { return w >= FIRST_TMPID && w < FIRST_TMPID + TMPIDS; }

// The id must be live: a free one yields -1, which is no valid index into reg_table.
int tmp_register(int tmpid) { return tmp_table[tmpid - FIRST_TMPID]; }

register_descriptor& tmp_descriptor(int tmpid) { return reg_table[tmp_register(tmpid)]; }

int temporaries_in_use() {
  int n = 0;
  for (int t : tmp_table) n += t != -1;
  return n;
}

// A high-water mark: releasing slots does not lower it, only reset_registers does.
int deepest_slot_extent() { return deepest; }

// Pins accumulate from new_tmpid and temp_access until this call. If they are left set, the
// allocators run out of unpinned candidates and fall back to evicting D2 or A0 even though they
// are pinned.
void unpin_registers() {
  for (auto& r : reg_table) r.pinned = false;
}

void reset_registers(int base) {
  for (auto& r : reg_table) r = register_descriptor{};
  for (int& t : tmp_table) t = -1;
  // The whole area starts as one free run in the first slot entry; take_slot later splits it among
  // the following entries.
  reg_table[FIRST_SLOT].extent = SLOT_AREA;
  // Any tmpid other than -1 counts as occupied, so these registers never look free. D7 needs no
  // mark because the allocators stop at D6.
  for (int r : {A1, A4, A5, A6, A7}) reg_table[r].tmpid = RESERVED;
  slot_base = base;
  deepest = base;
  last_base_class = 'H';
}

// Links both tables using the lowest free id. The entry must already be free, or its previous
// owner would still point at it.
int new_tmpid(int reg) {
  for (int i = 0; i < TMPIDS; ++i) {
    if (tmp_table[i] == -1) {
      tmp_table[i] = reg;
      reg_table[reg].tmpid = FIRST_TMPID + i;
      reg_table[reg].pinned = true;
      return FIRST_TMPID + i;
    }
  }
  pass2_fatal(17);
}

// Words outside the id range and ids already free are ignored. An id that has been handed out
// again, however, would be taken from its new owner.
void release_tmpid(int tmpid) {
  if (!is_tmpid(tmpid)) return;
  int r = tmp_table[tmpid - FIRST_TMPID];
  if (r < 0) return;
  tmp_table[tmpid - FIRST_TMPID] = -1;
  register_descriptor& d = reg_table[r];
  d.tmpid = -1;
  d.sys_element = false;
  d.pinned = false;
  if (r >= FIRST_SLOT) free_slot_merging(r);
}

// A specific n gets exactly that register, with any occupant moved out first. ANY_REGISTER takes
// the lowest free of D2-D6, then evicts the lowest unpinned one, or D2 if all are pinned. D0 and
// D1 are given out only on explicit request.
int alloc_data_register(int n, int size, char type) {
  if (size > 4) pass2_fatal(20);
  if (n < 0) pass2_fatal(18);
  int r;
  if (n <= D6) {
    r = n;
    if (reg_table[r].tmpid != -1) spill_register(r);
  } else if (n == ANY_REGISTER) {
    r = -1;
    for (int k = D2; k <= D6 && r < 0; ++k)
      if (reg_table[k].tmpid == -1) r = k;
    if (r < 0) {
      r = D2;
      for (int k = D2; k <= D6; ++k)
        if (!reg_table[k].pinned) {
          r = k;
          break;
        }
      spill_register(r);
      if (reg_table[r].tmpid != -1) spill_to_slot(r);
    }
  } else {
    pass2_fatal(18);
  }
  int t = new_tmpid(r);
  // The entry still carries fields of its former occupant, so those that later decisions depend on
  // are overwritten.
  register_descriptor& d = reg_table[r];
  d.size = size;
  d.type = type;
  d.access = 0;
  d.disp = 0;
  d.sys_element = false;
  return t;
}

int alloc_address_register(int n, int size, char type, char access) {
  int r;
  if (n == ANY_REGISTER) {
    if (reg_table[A3].tmpid == -1)
      r = A3;
    else if (reg_table[A2].tmpid == -1)
      r = A2;
    else {
      // Reached when A3 and A2 are both live. A0 is used unless it is pinned, in which case an
      // unpinned A3 or else A2 is evicted. If A0 is free, spill_register emits nothing.
      r = A0;
      if (reg_table[A0].pinned && !reg_table[A3].pinned) r = A3;
      if (reg_table[r].pinned && !reg_table[A2].pinned) r = A2;
      spill_register(r);
    }
  } else if (n == A0 || n == A2 || n == A3) {
    r = n;
    if (reg_table[r].tmpid != -1) spill_register(r);
  } else {
    pass2_fatal(15);
  }
  int t = new_tmpid(r);
  register_descriptor& d = reg_table[r];
  d.size = size;
  d.type = type;
  d.access = access;
  d.disp = 0;
  d.sys_element = false;
  return t;
}

int alloc_stack_slot(int size, char type) {
  int r = take_slot(size);
  int t = new_tmpid(r);
  // disp was set by take_slot and must not be cleared here, unlike in the register allocators.
  register_descriptor& d = reg_table[r];
  d.type = type;
  d.size = size;
  d.access = 0;
  d.sys_element = false;
  return t;
}

void spill_to_slot(int r) {
  register_descriptor& d = reg_table[r];
  // Free and reserved entries have no temporary to save.
  if (d.tmpid < FIRST_TMPID) return;
  int tmpid = d.tmpid;
  if (d.sys_element) pass2_fatal(28);
  if (r < A0) {
    int s = take_slot(d.size);
    int16_t disp = reg_table[s].disp;
    char type = d.type;
    ea dst = ea_disp(A4, int16_t(-disp), type);
    // The store must be emitted before rebind, while the value still counts as living in r.
    encode_two_operand(K_MOVE, ea_dn(r, type), dst);
    rebind(tmpid, s);
    return;
  }
  // An address register: the slot keeps the complete address (or the value of 'V').
  if (d.access == 'O') {
    // A slot has room for one address only, so the displacement is folded in first; on reload the
    // address is complete and disp is 0.
    encode_two_operand(K_LEA, ea_disp(r, d.disp), ea_an(r));
    d.access = 'A';
    d.disp = 0;
  }
  int s = take_slot(4);
  int16_t disp = reg_table[s].disp;
  encode_two_operand(K_MOVE, ea_an(r), ea_disp(A4, int16_t(-disp), 'I'));
  char type = d.type;
  int size = d.size;
  char access = d.access;
  rebind(tmpid, s);
  register_descriptor& n = reg_table[s];
  if (access == 'V') {
    n.type = type;
  } else {
    // 'T' marks a slot that holds an address rather than a value; temp_access and the operand
    // queries depend on it and on the two reference fields.
    n.type = 'T';
    n.ref_type = type;
    n.ref_size = size;
  }
}

void spill_register(int r) {
  if (r < D0 || r > A3 || r == D7 || r == A1) pass2_fatal(27);
  register_descriptor& d = reg_table[r];
  if (d.tmpid == -1) return;
  if (r < A0) {
    // Moving to a free data register avoids a memory access. The move uses type 'I' so that all
    // four bytes are kept, whatever the temporary's type.
    for (int k = D2; k <= D6; ++k) {
      if (reg_table[k].tmpid == -1) {
        encode_two_operand(K_MOVE, ea_dn(r, 'I'), ea_dn(k, 'I'));
        rebind(d.tmpid, k);
        return;
      }
    }
  }
  spill_to_slot(r);
}

// ---- effective addresses ----------------------------------------------------------------

ea ea_dn(int reg, char type) {
  ea e;
  e.mode = M_DN;
  e.reg = reg;
  e.type = type;
  return e;
}
ea ea_an(int reg) {
  ea e;
  e.mode = M_AN;
  e.reg = reg;
  return e;
}
ea ea_ind(int reg, char type) {
  ea e;
  e.mode = M_IND;
  e.reg = reg;
  e.type = type;
  return e;
}
ea ea_disp(int reg, int16_t disp, char type) {
  ea e;
  e.mode = M_DISP;
  e.reg = reg;
  e.disp = disp;
  e.type = type;
  return e;
}
ea ea_predec(int reg) {
  ea e;
  e.mode = M_PREDEC;
  e.reg = reg;
  return e;
}
ea ea_postinc(int reg) {
  ea e;
  e.mode = M_POSTINC;
  e.reg = reg;
  return e;
}

// owned is set for registers borrowed for a single access. temp_access does not set it, so a
// caller's own temporary survives this call.
void release_ea(const ea& e) {
  if (e.owned) release_tmpid(e.owned);
}

// ---- encoder ------------------------------------------------------------------------------

void emit_word(uint16_t w) {
  check_code_room(1);
  p2.code[p2.code_count++] = w;
}

void emit_long(uint32_t v) {
  // High word first, the 68000's order for longs.
  emit_word(uint16_t(v >> 16));
  emit_word(uint16_t(v));
}

// The general layout has the register in bits 9-11, size in 6-7, source mode in 3-5 and source
// register in 0-2. Adding long D2 to D3 gives 0xD000 + 0x600 + 0x80 + 2 = 0xD682.
void encode_two_operand(int kind, const ea& src_in, const ea& dst_in) {
  ea src = normalised(src_in);
  ea dst = normalised(dst_in);
  int s = src.mode, r = field(src.reg), d = dst.mode, e = field(dst.reg);
  int z = size_field(dst);
  uint16_t w;
  switch (kind) {
    case K_ADD:
      // This is ADDA.L, whose size is part of the 3-bit opmode 7; only a data register is accepted
      // as source.
      if (d == M_AN) {
        if (s != M_DN) pass2_fatal(16);
        w = uint16_t(0xD000 | e << 9 | 7 << 6 | s << 3 | r);
      } else {
        if (d > M_AN) pass2_fatal(16);
        w = uint16_t(0xD000 | e << 9 | z << 6 | s << 3 | r);
      }
      break;
    case K_AND:
      // In this form, shared by CMP, OR and SUB below, the destination mode is not encoded, so the
      // caller must pass a data register as destination.
      w = uint16_t(0xC000 | e << 9 | z << 6 | s << 3 | r);
      break;
    case K_CMP:
      w = uint16_t(0xB000 | e << 9 | z << 6 | s << 3 | r);
      break;
    case K_OR:
      w = uint16_t(0x8000 | e << 9 | z << 6 | s << 3 | r);
      break;
    case K_SUB:
      w = uint16_t(0x9000 | e << 9 | z << 6 | s << 3 | r);
      break;
    case K_EOR:
      // EOR runs the other way round: the data register in bits 9-11 is the source and the
      // effective address is the destination.
      w = uint16_t(0xB100 | r << 9 | z << 6 | d << 3 | e);
      break;
    case K_LEA:
      if (s == M_IND && src.reg == dst.reg) return;
      w = uint16_t(0x41C0 | e << 9 | s << 3 | r);
      break;
    case K_MOVE:
    case K_MOVE_B:
      // MOVE holds its size in bits 12-13 and its destination as register, then mode. MOVE.L
      // D2,-8(A4) gives 0x2000 + 0x800 + 0x140 + 2 = 0x2942, followed by 0xFFF8.
      w = uint16_t((z == 0 ? 0x1000 : 0x2000) | e << 9 | d << 6 | s << 3 | r);
      break;
    default:
      pass2_fatal(35);
  }
  emit_word(w);
  // The processor expects the source's extension word before the destination's.
  emit_extension(src);
  if (kind != K_LEA) emit_extension(dst);
}

void emit_immediate(int kind, int32_t value, int mode, int reg, int16_t disp) {
  if (mode == M_DISP && disp == 0) mode = M_IND;
  int f = field(reg);
  switch (kind) {
    case K_MOVE:
    case K_MOVE_B:
      // Both move kinds produce the long form with a four-byte immediate, so memory destinations
      // must have room for four bytes.
      emit_word(uint16_t(0x203C | f << 9 | mode << 6));
      emit_long(uint32_t(value));
      break;
    case K_MOVEQ:
      // The immediate is a signed byte that the processor extends to 32 bits.
      if (value < -128 || value > 127 || mode != M_DN) pass2_fatal(33);
      emit_word(uint16_t(0x7000 | f << 9 | (value & 0xFF)));
      return;
    case K_ADDQ:
    case K_SUBQ:
      if (value < 1 || value > 8) pass2_fatal(31);
      // The field has three bits and 0 stands for 8: adding 8 to A7 encodes as 0x508F.
      emit_word(uint16_t((kind == K_ADDQ ? 0x5080 : 0x5180) | (value & 7) << 9 | mode << 3 | f));
      break;
    case K_ADDA:
      emit_word(uint16_t(0xD1FC | f << 9));
      emit_long(uint32_t(value));
      return;
    case K_ANDI:
      emit_word(uint16_t(0x0280 | mode << 3 | f));
      emit_long(uint32_t(value));
      break;
    case K_EORI:
      emit_word(uint16_t(0x0A80 | mode << 3 | f));
      // EORI with 0 would change nothing, so 0 selects a mask that flips bit 31.
      emit_long(value == 0 ? 0x80000000u : uint32_t(value));
      break;
    default:
      pass2_fatal(35);
  }
  // The destination displacement follows the immediate; the kinds that only target registers have
  // already returned.
  if (mode == M_DISP) emit_word(uint16_t(disp));
}

void emit_single_operand(int kind, const ea& e_in) {
  ea e = normalised(e_in);
  uint16_t base;
  switch (kind) {
    case K_CLR: base = 0x4200; break;
    case K_NEG: base = 0x4400; break;
    case K_NOT: base = 0x4600; break;
    case K_TST: base = 0x4A00; break;
    default: pass2_fatal(35);
  }
  emit_word(uint16_t(base | size_field(e) << 6 | e.mode << 3 | field(e.reg)));
  emit_extension(e);
}

void emit_branch(int kind, int cond, int32_t arg) {
  // The condition number goes into bits 8-11, and C_T maps to 0, the unconditional form. A cond of
  // 43 gives 6, hence 0x6600 for a word branch.
  int cc = cond == C_T ? 0 : cond - 37;
  switch (kind) {
    case K_BCC_S:
      // A zero low byte is how the 68000 marks the word form, so a short displacement must be
      // nonzero and fit in a signed byte.
      emit_word(uint16_t(0x6000 | cc << 8 | (arg & 0xFF)));
      break;
    case K_BCC_W:
      emit_word(uint16_t(0x6000 | cc << 8));
      emit_word(uint16_t(arg));
      break;
    case K_SCC: {
      // Here arg is a temporary id, not a displacement, and the temporary must currently live in a
      // data register.
      int r = is_tmpid(arg) ? tmp_register(arg) : -1;
      if (r < D0 || r > D7) pass2_fatal(37);
      emit_word(uint16_t(0x50C0 | cc << 8 | r));
      break;
    }
    default:
      pass2_fatal(35);
  }
}

void emit_trap(int n) { emit_word(uint16_t(0x4E40 + n)); }

void emit_trap_call(int n, uint16_t routine) {
  emit_trap(n);
  emit_word(routine);
}

void emit_return(int kind) {
  if (kind == K_RTS)
    emit_word(0x4E75);
  else if (kind == K_TRAPV)
    emit_word(0x4E76);
  else
    pass2_fatal(35);
}

void emit_pop(int reg, int32_t bytes) {
  if (bytes <= 0) return;   // ADDQ #0 does not exist
  // Up to 8 bytes take one word, more take three. Neither form changes the condition codes when
  // the target is an address register.
  if (bytes <= 8)
    emit_immediate(K_ADDQ, bytes, M_AN, reg);
  else
    emit_immediate(K_ADDA, bytes, M_AN, reg);
}

void emit_move_imm(int32_t value, const ea& dst) {
  emit_immediate(K_MOVE, value, dst.mode, dst.reg, dst.disp);
}

// ---- operands -------------------------------------------------------------------------------

operand temp_operand(int tmpid) { return operand{tmpid, true}; }

const icd_symbol_record& operand_symbol(const operand& x) {
  if (x.temp || x.word < 0 || uint32_t(x.word) >= p2.symbols.size()) pass2_fatal(10);
  return p2.symbols[size_t(x.word)];
}

// A spilled address reports the type it refers to, so callers see the same type before and after a
// spill.
char operand_type(const operand& x) {
  if (x.temp) {
    const register_descriptor& d = tmp_descriptor(x.word);
    return d.type == 'T' ? d.ref_type : d.type;
  }
  return operand_symbol(x).data_type;
}

int axis_count(uint8_t mask) { return std::popcount(unsigned(mask & 0x3F)); }

// With control type 3 a 'P' value has one long plus one per axis bit: mask 0x07 gives 4 + 4 * 3 =
// 16 bytes, too large for a register.
int data_size(char type, uint8_t axis_mask) {
  switch (type) {
    case 'B':
    case 'L':
      return 1;
    case 'P':
      return p2.control_type == 3 ? 4 + 4 * axis_count(axis_mask) : 4;
    default:
      return 4;
  }
}

int operand_size(const operand& x) {
  if (x.temp) {
    const register_descriptor& d = tmp_descriptor(x.word);
    return d.type == 'T' ? d.ref_size : d.size;
  }
  const icd_symbol_record& s = operand_symbol(x);
  return data_size(s.data_type, s.axis_mask);
}

bool is_constant(const operand& x) {
  if (x.temp) return false;
  char k = operand_symbol(x).kind;
  return k == 'C' || k == 'Y';
}

int32_t constant_bits(const icd_symbol_record& s) {
  // Reals are narrowed to single precision and passed on as a bit pattern, so 1.0 becomes
  // 0x3F800000.
  if (s.data_type == 'R') return std::bit_cast<int32_t>(float(s.value_real()));
  return s.value_long();
}

ea operand_value(const operand& x) {
  if (x.temp) return temp_access(x.word, true);
  const icd_symbol_record& s = operand_symbol(x);
  if (s.kind == 'C' || s.kind == 'Y') {
    // The size is capped at 4 because alloc_data_register rejects anything larger.
    int t = alloc_data_register(ANY_REGISTER, data_size(s.data_type, s.axis_mask) > 4 ? 4 : data_size(s.data_type, s.axis_mask), s.data_type);
    emit_immediate(K_MOVE, constant_bits(s), M_DN, tmp_register(t));
    ea e = ea_dn(tmp_register(t), s.data_type);
    e.owned = t;
    return e;
  }
  ea e = variable_access(s, false);
  char sc = s.kind == 'M' ? 'U' : s.storage_class;
  if ((s.kind == 'V' || s.kind == 'M') && sc != 'S') read_check(e.reg, s.data_type);
  return e;
}

// Resolves like operand_value but emits no read check, which suits destinations that are about to
// be overwritten.
ea operand_address(const operand& x) {
  if (x.temp) return temp_access(x.word, false);
  const icd_symbol_record& s = operand_symbol(x);
  return variable_access(s, false);
}

// The result is always plain (An) without a displacement, so push_address can push the register
// alone.
ea operand_pointer(const operand& x) {
  if (x.temp) {
    ea e = temp_access(x.word, false);
    // Looked up after temp_access, which may have moved the temporary from a slot into an address
    // register.
    int r = tmp_register(x.word);
    if (r >= FIRST_SLOT) {   // a value in a slot: its address
      int t = alloc_address_register(ANY_REGISTER, 4, e.type, 'A');
      encode_two_operand(K_LEA, e, ea_an(tmp_register(t)));
      ea p = ea_ind(tmp_register(t), e.type);
      p.owned = t;
      return p;
    }
    if (r < A0 || e.mode == M_AN) pass2_fatal(19);
    // The register now holds the full address, so the descriptor must drop its displacement or the
    // next access would add it twice.
    if (e.mode == M_DISP) {
      encode_two_operand(K_LEA, e, ea_an(e.reg));
      register_descriptor& d = tmp_descriptor(x.word);
      d.access = 'A';
      d.disp = 0;
      e.mode = M_IND;
    }
    return e;
  }
  return variable_access(operand_symbol(x), true);
}

// May return x's own id when the value already sits in a suitable data register, so the result is
// not always a separate temporary.
int load_operand(const operand& x, int n) {
  if (x.temp) {
    int r = tmp_register(x.word);
    if (r <= D6 && (n == ANY_REGISTER || n == r)) return x.word;
  }
  char type = operand_type(x);
  int size = operand_size(x);
  if (size > 4) pass2_fatal(20);
  if (is_constant(x)) {
    int t = alloc_data_register(n, size, type);
    emit_immediate(K_MOVE, constant_bits(operand_symbol(x)), M_DN, tmp_register(t));
    return t;
  }
  ea src = operand_value(x);
  // Allocating a data register evicts only data registers, so a source reached through an address
  // register or a slot stays valid.
  int t = alloc_data_register(n, size, type);
  // The source may have moved when the allocation spilled its register.
  if (x.temp && src.mode == M_DN) src.reg = tmp_register(x.word);
  encode_two_operand(K_MOVE, src, ea_dn(tmp_register(t), type));
  release_ea(src);
  return t;
}

void push_value(const operand& x, int stack_reg) {
  if (is_constant(x)) {
    emit_immediate(K_MOVE, constant_bits(operand_symbol(x)), M_PREDEC, stack_reg);
    return;
  }
  char type = operand_type(x);
  ea src = operand_value(x);
  if (is_byte_type(type) && src.mode != M_DN) {
    // A byte in memory may sit at an odd address: widen it through a register.
    int t = alloc_data_register(ANY_REGISTER, 1, type);
    encode_two_operand(K_MOVE, src, ea_dn(tmp_register(t), type));
    release_ea(src);
    encode_two_operand(K_MOVE, ea_dn(tmp_register(t), 'I'), ea_predec(stack_reg));
    release_tmpid(t);
    return;
  }
  encode_two_operand(K_MOVE, src, ea_predec(stack_reg));
  release_ea(src);
}

// Returns the id of a stack copy, or 0 if none was needed. The caller must keep the copy live
// until the callee has used the address, then release it.
int push_address(const operand& x, int stack_reg) {
  int copy = 0;
  operand y = x;
  // Constants and values in data registers have no address, so they are first copied to a slot.
  bool in_register = x.temp && tmp_register(x.word) <= D7;
  if (is_constant(x) || in_register) {
    char type = operand_type(x);
    int size = operand_size(x);
    copy = alloc_stack_slot(size, type);
    // MOVE.L #imm would write four bytes into a BOOLEAN's one-byte slot (at a
    // possibly odd address): a byte constant goes through a data register.
    if (is_constant(x) && is_byte_type(type))
      move_operand(x, temp_operand(copy));
    else if (is_constant(x))
      emit_move_imm(constant_bits(operand_symbol(x)), slot_ea(tmp_register(copy)));
    else
      encode_two_operand(K_MOVE, ea_dn(tmp_register(x.word), type), slot_ea(tmp_register(copy)));
    y = temp_operand(copy);
  }
  if (y.temp) {
    int r = tmp_register(y.word);
    const register_descriptor& d = reg_table[r];
    // The slot already holds the wanted address, so it is pushed directly without reloading a
    // register.
    if (r >= FIRST_SLOT && d.type == 'T') {
      encode_two_operand(K_MOVE, slot_ea(r), ea_predec(stack_reg));
      return copy;
    }
    if (r >= FIRST_SLOT) {
      int t = alloc_address_register(ANY_REGISTER, 4, 'I', 'A');
      int an = tmp_register(t);
      encode_two_operand(K_LEA, slot_ea(r), ea_an(an));
      encode_two_operand(K_MOVE, ea_an(an), ea_predec(stack_reg));
      release_tmpid(t);
      return copy;
    }
  }
  ea p = operand_pointer(y);
  encode_two_operand(K_MOVE, ea_an(p.reg), ea_predec(stack_reg));
  release_ea(p);
  return copy;
}

operand int_to_real(const operand& x) {
  char type = operand_type(x);
  if (type != 'I' && type != 'N') return x;
  push_value(x, A7);
  // The result arrives in D0, so D0 is claimed before the trap, which moves any live value out of
  // it. The argument is pushed earlier because x itself may occupy D0.
  int t = alloc_data_register(D0, 4, 'R');
  emit_trap_call(11, 32);
  emit_pop(A7, 4);
  return temp_operand(t);
}

void move_operand(const operand& from, const operand& to) {
  // Values of this kind can exceed one long, so routine 144 receives both addresses instead. Any
  // stack copies are released only after the call, and the 8 bytes popped are the two pointers.
  if (p2.control_type == 3 && operand_type(to) == 'P') {
    int c1 = push_address(from, A7);
    int c2 = push_address(to, A7);
    emit_trap_call(11, 144);
    emit_pop(A7, 8);
    release_tmpid(c1);
    release_tmpid(c2);
    return;
  }
  ea src = operand_value(from);
  ea dst = operand_address(to);
  // Resolving the destination may emit code and allocate, so the source's register is looked up
  // again through its id.
  if (from.temp && src.mode == M_DN) src.reg = tmp_register(from.word);
  encode_two_operand(K_MOVE, src, dst);
  release_ea(src);
  release_ea(dst);
}
