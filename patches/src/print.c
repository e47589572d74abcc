/* Debug output: a small printf engine whose runs of characters go through an output
 * callback, and the print functions that patch code, the game and mods call. */
#include "patches.h"

#define RUN_LENGTH 32

typedef struct {
    s32 (*output)(void*, const char*, u32);
    void* arg;
    char run[RUN_LENGTH];
    u32 length;
    s32 total;
    s32 stopped;
} Formatter;

static void flush(Formatter* f) {
    if (f->length != 0 && !f->stopped) {
        if (f->output(f->arg, f->run, f->length) == 0) {
            f->stopped = 1;
        }
    }
    f->length = 0;
}

static void put(Formatter* f, char c) {
    if (f->length == RUN_LENGTH) {
        flush(f);
    }
    f->run[f->length++] = c;
    f->total++;
}

static void put_number(Formatter* f, u32 value, u32 base, s32 negative, s32 width, char pad, s32 upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[12];
    s32 n = 0;
    do {
        text[n++] = digits[value % base];
        value /= base;
    } while (value != 0);
    if (negative) {
        if (pad == '0') {
            put(f, '-');
        } else {
            text[n++] = '-';
        }
        width--;
    }
    for (s32 i = n; i < width; i++) {
        put(f, pad);
    }
    while (n > 0) {
        put(f, text[--n]);
    }
}

/* Conversions: d i u x X c s p %, with a '0' flag, a width and an 'l' that changes nothing. */
NEW_FUNCTION int patch_format(s32 (*output)(void*, const char*, u32), void* arg, const char* format, va_list args) {
    Formatter f;
    f.output = output;
    f.arg = arg;
    f.length = 0;
    f.total = 0;
    f.stopped = 0;
    for (const char* p = format; *p != 0 && !f.stopped; p++) {
        if (*p != '%') {
            put(&f, *p);
            continue;
        }
        p++;
        char pad = ' ';
        if (*p == '0') {
            pad = '0';
            p++;
        }
        s32 width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + (*p++ - '0');
        }
        while (*p == 'l') {
            p++;
        }
        switch (*p) {
        case 'd':
        case 'i': {
            const s32 value = va_arg(args, s32);
            put_number(&f, value < 0 ? 0u - (u32)value : (u32)value, 10, value < 0, width, pad, 0);
            break;
        }
        case 'u': put_number(&f, va_arg(args, u32), 10, 0, width, pad, 0); break;
        case 'x':
        case 'p': put_number(&f, va_arg(args, u32), 16, 0, width, pad, 0); break;
        case 'X': put_number(&f, va_arg(args, u32), 16, 0, width, pad, 1); break;
        case 'c': put(&f, (char)va_arg(args, s32)); break;
        case 's': {
            const char* text = va_arg(args, const char*);
            for (const char* c = text != 0 ? text : "(null)"; *c != 0; c++) {
                put(&f, *c);
            }
            break;
        }
        case 0: p--; break;
        default: put(&f, *p); break;
        }
    }
    flush(&f);
    return f.total;
}

AT(80801AF0) s32 patch_print_callback(void* arg, const char* text, u32 length) {
    (void)arg;
    tivra_print(text, length);
    return 1;
}

/* The print is one body reached three ways: patch code and the game's indirect calls, the
 * game's own debug print it replaces, and mods by its export name. */
#define PRINT_BODY(format)                                                   \
    va_list args;                                                            \
    va_start(args, format);                                                  \
    const int result = patch_format(patch_print_callback, 0, format, args); \
    va_end(args);                                                            \
    return result

AT(80801B14) int patch_print(const char* format, ...) { PRINT_BODY(format); }

REPLACEMENT int patch_debug_print(const char* format, ...) { PRINT_BODY(format); }

__attribute__((section(".text.export"), noinline, used)) int tivra_printf(const char* format, ...) {
    PRINT_BODY(format);
}
