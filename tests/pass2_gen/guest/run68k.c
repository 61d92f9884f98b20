/* A stand-in for the control's executive and run time, enough to run the code
   of one object under qemu-m68k: it maps Code_arr and Data_arr, runs the
   executive loop (D0 = 0: continue at A0, A0 = 0 ends; D0 = 4: a step) and
   answers the TRAPs the generated code makes.

   run68k code.bin data.bin out.bin [control type]
   Exit: 0 program ended, 2 TRAPV overflow, 3 unknown trap or routine, 4 too
   many steps, 5 index out of bounds, 6 A7 out of balance at a statement's end,
   1 usage or file error. out.bin gets Data_arr after the run. */
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#define UNINIT 0x80000000u

struct regs { uint32_t a4, a5, a0, d0; };
extern void enter_code(void* entry, void* table, struct regs* r);

static uint8_t* code;
static uint8_t* data;
static size_t data_size;
static const char* out_path;
static int trap_log = 0;
static FILE* stack_log;   /* RUN68K_STACKS: A4 and A5 at each statement's end */
static int control_type = 1;   /* 3: positions carry their axis mask */

static void save_and_exit(int status) {
  FILE* f = fopen(out_path, "wb");
  if (f) {
    fwrite(data, 1, data_size, f);
    fclose(f);
  }
  if (stack_log) fclose(stack_log);
  _exit(status);
}

/* Path nodes as PATH_NODE_WRITE leaves them: [path 1-8][node 0-63][specifier
   1-8]; specifier 8 is the node's position (mask and up to three axes). */
static uint32_t nodes[9][64][8][4];
static int node_set[9][64];

static uint32_t* node_field(uint32_t path, uint32_t node, uint32_t spec) {
  if (path < 1 || path > 8 || node > 63 || spec < 1 || spec > 8) {
    fprintf(stderr, "path %u node %u specifier %u\n", path, node, spec);
    save_and_exit(3);
  }
  return nodes[path][node][spec - 1];
}

static float as_real(uint32_t v) { float f; memcpy(&f, &v, 4); return f; }
static uint32_t real_bits(float f) { uint32_t v; memcpy(&v, &f, 4); return v; }
static int axes(uint32_t mask) { return __builtin_popcount(mask & 0x3F); }

static uint32_t arg(greg_t* g, int i) { return *(uint32_t*)(uintptr_t)(g[R_SP] + 4 * i); }

/* TRAP #11: the routine word follows the TRAP; the caller pops the arguments. */
static void routine(greg_t* g, uint16_t r) {
  uint32_t a = arg(g, 1), b = arg(g, 0);   /* a pushed first, b last */
  switch (r) {
    case 4: g[R_D0] = real_bits(as_real(a) + as_real(b)); break;
    case 8: g[R_D0] = real_bits(as_real(a) - as_real(b)); break;
    case 12: g[R_D0] = real_bits(as_real(a) / as_real(b)); break;
    case 16: g[R_D0] = real_bits(as_real(a) * as_real(b)); break;
    case 20: g[R_D0] = (uint32_t)((int32_t)a * (int32_t)b); break;
    case 24: g[R_D0] = (uint32_t)((int32_t)a / (int32_t)b); break;
    case 28: g[R_D0] = (uint32_t)((int32_t)a % (int32_t)b); break;
    case 32: g[R_D0] = real_bits((float)(int32_t)b); break;
    case 36: g[R_D0] = as_real(a) > as_real(b); break;
    case 40: g[R_D0] = as_real(a) >= as_real(b); break;
    case 44: g[R_D0] = as_real(a) < as_real(b); break;
    case 48: g[R_D0] = as_real(a) <= as_real(b); break;
    case 52: g[R_D0] = as_real(a) == as_real(b); break;
    case 56: g[R_D0] = as_real(a) != as_real(b); break;
    case 10: case 11: case 13: case 14:   /* DIN$I DOUT$I FIN$I FOUT$I: odd ports are on */
      g[R_D0] = a & 1;
      break;
    /* Motion, handlers and WHEN: the control runs them; here they register
       nothing and never fire, so only the program's own flow shows. */
    case 60: case 64: case 92: case 96: case 100: case 104: case 108: case 112: case 116: case 120:
    case 124: case 128: case 148: case 156: case 160: case 164:
      break;
    case 132: break;
    case 136:
      for (uint32_t i = 1; i <= (uint32_t)g[R_D6]; ++i) *(uint32_t*)(uintptr_t)(g[R_A4] - 4 * i) = UNINIT;
      break;
    case 140: {   /* target pushed first, source last */
      uint32_t cnt = *(uint32_t*)(uintptr_t)b;
      size_t n = 4 + ((cnt & 1023) + 1) * (cnt >= 1024 ? 4 : 1);
      memmove((void*)(uintptr_t)a, (void*)(uintptr_t)b, n);
      break;
    }
    case 144: {   /* source pushed first, target last */
      uint32_t mask = *(uint32_t*)(uintptr_t)a;
      memmove((void*)(uintptr_t)b, (void*)(uintptr_t)a, 4 + 4 * (size_t)axes(mask));
      break;
    }
    case 168: {   /* path, node, specifier, then the value's address */
      uint32_t* f = node_field(arg(g, 3), arg(g, 2), arg(g, 1));
      uint32_t* v = (uint32_t*)(uintptr_t)arg(g, 0);
      int n = arg(g, 1) == 8 ? (control_type == 3 ? 1 + axes(v[0]) : 1) : 1;
      memcpy(f, v, 4 * (size_t)n);
      node_set[arg(g, 3)][arg(g, 2)] = 1;
      break;
    }
    case 172: {   /* path, node, specifier, then the result's address */
      uint32_t* f = node_field(arg(g, 3), arg(g, 2), arg(g, 1));
      uint32_t* v = (uint32_t*)(uintptr_t)arg(g, 0);
      int n = arg(g, 1) == 8 ? (control_type == 3 ? 1 + axes(f[0]) : 1) : 1;
      memcpy(v, f, 4 * (size_t)n);
      break;
    }
    case 152: {   /* index pushed first, array address last */
      uint32_t cnt = *(uint32_t*)(uintptr_t)b;
      int32_t i = (int32_t)a;
      if (i < 0 || i > (int32_t)(cnt & 1023)) save_and_exit(5);
      g[R_D0] = b + 4 + (uint32_t)i * (cnt >= 1024 ? 4 : 1);
      break;
    }
    default:
      fprintf(stderr, "routine %u\n", r);
      save_and_exit(3);
  }
}

/* TRAP #7: a built-in of the sample system files (their LSYM numbers). The
   result slot's address was pushed last, the argument addresses before it. */
static void builtin(greg_t* g, uint16_t r) {
  uint8_t* result = (uint8_t*)(uintptr_t)arg(g, 0);
  uint32_t* a = (uint32_t*)(uintptr_t)arg(g, 1);
  float x;
  switch (r) {
    case 1: {   /* POS: the components' addresses, the last on top; the mask above them on type 3 */
      uint32_t* out = (uint32_t*)result;
      int n = 1;
      if (control_type == 3) {
        n = axes(arg(g, 1));
        *out++ = arg(g, 1);
      }
      for (int i = 0; i < n; ++i) out[i] = *(uint32_t*)(uintptr_t)arg(g, 1 + (control_type == 3) + n - 1 - i);
      break;
    }
    case 3: case 4:   /* UNINIT$I, UNINIT$R */
      *result = *a == UNINIT;
      break;
    case 5:   /* UNINIT$B */
      *result = *(uint8_t*)a == 0x80;
      break;
    case 6:   /* UNINIT$POS: any component unset */
      if (control_type == 3) {
        int n = axes(a[0]);
        *result = 0;
        for (int i = 1; i <= n; ++i) *result |= a[i] == UNINIT;
      } else {
        *result = *a == UNINIT;
      }
      break;
    case 12: case 15:   /* DOUT$O, FOUT$O: procedures, no port here */
      break;
    case 104: case 105: case 116: case 117: case 118: case 119: case 127:
      *result = 0;   /* AT$NODE ... PWR$RECOVERY: no such event here */
      break;
    case 8: {   /* UNINIT$PATHN: path, then node */
      uint32_t path = arg(g, 2), node = arg(g, 1);
      node_field(path, node, 8);
      *result = !node_set[path][node];
      break;
    }
    case 26: {   /* CURPOS on type 3: the object; each axis stands at its number */
      uint32_t* out = (uint32_t*)result;
      uint32_t mask = arg(g, 1);
      *out++ = mask;
      for (int i = 0; i < 6; ++i)
        if (mask & (1u << i)) *out++ = real_bits((float)(i + 1));
      break;
    }
    case 30: {   /* NODEPOS: path, then node */
      uint32_t* f = node_field(arg(g, 2), arg(g, 1), 8);
      memcpy(result, f, 4 * (size_t)(control_type == 3 ? 1 + axes(f[0]) : 1));
      break;
    }
    case 20: x = as_real(*a); *(uint32_t*)result = real_bits(x < 0 ? -x : x); break;
    case 24: *(int32_t*)result = (int32_t)as_real(*a); break;
    case 25: x = as_real(*a); *(int32_t*)result = (int32_t)(x < 0 ? x - 0.5f : x + 0.5f); break;
    default:
      if (r > 100 && r <= 135) break;   /* the other motion and system procedures */
      fprintf(stderr, "built-in %u\n", r);
      save_and_exit(3);
  }
}

/* Every statement end (TRAP #9) must find A7 where the executive entered the
   code: a call that pops too much or too little from A7 shows here. With
   RUN68K_STACKS set, each statement end also writes "A4 A5" to that file. */
uint32_t entry_sp;   /* set by enter_code */

static void check_stacks(greg_t* g) {
  if ((uint32_t)g[R_SP] != entry_sp) {
    fprintf(stderr, "A7 %x at a statement's end, entered at %x\n", (unsigned)g[R_SP], entry_sp);
    save_and_exit(6);
  }
  if (stack_log) fprintf(stack_log, "%08x %08x\n", (unsigned)g[R_A4], (unsigned)g[R_A5]);
}

static void on_trap(int sig, siginfo_t* si, void* ctx) {
  (void)si;
  greg_t* g = ((ucontext_t*)ctx)->uc_mcontext.gregs;
  if (sig == SIGFPE) save_and_exit(2);
  /* The PC stands after the TRAP word. */
  uint16_t op = *(uint16_t*)(uintptr_t)(g[R_PC] - 2);
  if ((op & 0xFFF0) != 0x4E40) {
    fprintf(stderr, "signal %d at %x (%04x)\n", sig, (unsigned)g[R_PC], op);
    save_and_exit(3);
  }
  int n = op & 15;
  if (trap_log) fprintf(stderr, "trap %d\n", n);
  switch (n) {
    case 6: case 8: case 13:   /* read checks: one argument, removed here */
      g[R_SP] += 4;
      break;
    case 9:
      check_stacks(g);
      break;
    case 10:
      g[R_SP] += 4;
      g[R_D0] = 0;
      break;
    case 12:
      g[R_SP] += 4;
      break;
    case 7:
      builtin(g, *(uint16_t*)(uintptr_t)g[R_PC]);
      g[R_PC] += 2;
      break;
    case 11:
      routine(g, *(uint16_t*)(uintptr_t)g[R_PC]);
      g[R_PC] += 2;
      break;
    default:
      fprintf(stderr, "trap #%d\n", n);
      save_and_exit(3);
  }
}

static uint8_t* load(const char* path, size_t* size, size_t room) {
  FILE* f = fopen(path, "rb");
  if (!f) exit(1);
  uint8_t* p = mmap(0, room, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) exit(1);
  *size = fread(p, 1, room, f);
  fclose(f);
  return p;
}

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  out_path = argv[3];
  trap_log = getenv("RUN68K_LOG") != 0;
  if (getenv("RUN68K_STACKS")) stack_log = fopen(getenv("RUN68K_STACKS"), "w");
  if (argc > 4) control_type = atoi(argv[4]);
  size_t code_size;
  code = load(argv[1], &code_size, 65536);
  data = load(argv[2], &data_size, 65536);
  static uint8_t system_block[4096];
  static uint32_t a5_stack[16384];
  uint32_t table[3] = {(uint32_t)(uintptr_t)data, (uint32_t)(uintptr_t)system_block,
                       (uint32_t)(uintptr_t)&a5_stack[16384]};

  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_trap;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGILL, &sa, 0);
  sigaction(SIGTRAP, &sa, 0);
  sigaction(SIGFPE, &sa, 0);

  struct regs r = {0, 0, 4, 0};
  for (int steps = 0; steps < 100000; ++steps) {
    enter_code(code + r.a0, table, &r);
    if (r.d0 == 0 && r.a0 == 0) save_and_exit(0);
    if (r.a0 >= code_size) {
      fprintf(stderr, "jump to %x\n", r.a0);
      save_and_exit(3);
    }
  }
  save_and_exit(4);
}
