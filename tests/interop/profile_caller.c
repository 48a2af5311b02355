/* A Windows caller of the exchange file: it writes and reads Tovrin.ini only through the Windows
 * private-profile functions, as the brokerage application does. Built with mingw-w64 and run under
 * Wine by test_interop_private_profile.
 *
 *   profile_caller acp                         prints the ANSI code page
 *   profile_caller new-utf16 FILE              creates FILE holding only the UTF-16LE byte-order mark
 *   profile_caller apply FILE SCRIPT           runs the lines of SCRIPT (UTF-8, fields separated by
 *                                              tabs; the last field may hold tabs itself):
 *       set SECTION KEY VALUE                      WritePrivateProfileStringW
 *       edit SECTION LINE                          inserts LINE after the header of SECTION, in the
 *                                                  file's own encoding, as a person with an editor would
 *   profile_caller dump FILE OUT               writes what the functions read from FILE into OUT (UTF-8):
 *       [SECTION]                                  each name from GetPrivateProfileSectionNamesW
 *       line TEXT                                  each item from GetPrivateProfileSectionW
 *       get KEY<tab>VALUE                          GetPrivateProfileStringW of each key of those items
 *                                                  (VALUE is <none> when it finds no key)
 *     in TEXT, KEY and VALUE, a backslash, a tab and a character below 0x20 or 0x7F are written \xNN.
 *   profile_caller tables OUTDIR CP...         for each code page, OUTDIR/CP.txt with every byte and
 *                                              two-byte sequence as MultiByteToWideChar reads it
 *                                              ("b XX..: UUUU..") and every BMP character as
 *                                              WideCharToMultiByte writes it without best fit
 *                                              ("c UUUU: XX.." or "c UUUU: -")
 * Paths are Windows paths (Z:\...). Exit code 0 when everything was done, 1 otherwise, with the
 * reason on stderr.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static WCHAR *widen(const char *utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, NULL, 0);
    WCHAR *w = calloc((size_t)(n > 0 ? n : 1), sizeof(WCHAR));
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, w, n);
    return w;
}

static void putEscaped(FILE *out, const WCHAR *text, int length)
{
    for (int i = 0; i < length; ++i) {
        WCHAR c = text[i];
        if (c < 0x20 || c == 0x7F || c == '\\') {
            fprintf(out, "\\x%02X", (unsigned)c);
        } else {
            char utf8[8];
            int n = WideCharToMultiByte(CP_UTF8, 0, &text[i], (i + 1 < length && IS_HIGH_SURROGATE(c)) ? 2 : 1,
                                        utf8, sizeof utf8, NULL, NULL);
            if (i + 1 < length && IS_HIGH_SURROGATE(c))
                ++i;
            fwrite(utf8, 1, (size_t)n, out);
        }
    }
}

static int fail(const char *what)
{
    fprintf(stderr, "profile_caller: %s (error %lu)\n", what, (unsigned long)GetLastError());
    return 1;
}

static char *readAll(const WCHAR *path, long *size)
{
    FILE *f = _wfopen(path, L"rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    *size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *data = malloc((size_t)*size + 1);
    if (fread(data, 1, (size_t)*size, f) != (size_t)*size) {
        fclose(f);
        free(data);
        return NULL;
    }
    fclose(f);
    return data;
}

/* The bytes of text in the file's encoding: UTF-16LE, or the ANSI code page (refusing what it lacks). */
static char *encodeFor(int utf16, const WCHAR *text, int *size)
{
    int length = lstrlenW(text);
    if (utf16) {
        *size = length * 2;
        char *bytes = malloc((size_t)*size + 1);
        memcpy(bytes, text, (size_t)*size);
        return bytes;
    }
    BOOL usedDefault = FALSE;
    *size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, NULL, 0, NULL, &usedDefault);
    char *bytes = malloc((size_t)*size + 1);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, bytes, *size, NULL, &usedDefault);
    if (usedDefault) {
        free(bytes);
        return NULL;
    }
    return bytes;
}

/* Inserts line (and a line end) after the line that holds "[section]". */
static int editAfterHeader(const WCHAR *path, const WCHAR *section, const WCHAR *line)
{
    long size = 0;
    char *data = readAll(path, &size);
    if (!data)
        return fail("cannot read the file to edit");
    int utf16 = size >= 2 && (unsigned char)data[0] == 0xFF && (unsigned char)data[1] == 0xFE;
    WCHAR header[512], text[4096];
    swprintf(header, 512, L"[%ls]\r\n", section);
    swprintf(text, 4096, L"%ls\r\n", line);
    int headerSize = 0, textSize = 0;
    char *headerBytes = encodeFor(utf16, header, &headerSize);
    char *textBytes = encodeFor(utf16, text, &textSize);
    if (!headerBytes || !textBytes)
        return fail("the edit holds a character that the file's code page lacks");
    long at = -1;
    for (long i = utf16 ? 2 : 0; i + headerSize <= size; i += utf16 ? 2 : 1) {
        if (memcmp(data + i, headerBytes, (size_t)headerSize) == 0) {
            at = i + headerSize;
            break;
        }
    }
    if (at < 0)
        return fail("the section to edit is not in the file");
    FILE *f = _wfopen(path, L"wb");
    if (!f)
        return fail("cannot write the edited file");
    fwrite(data, 1, (size_t)at, f);
    fwrite(textBytes, 1, (size_t)textSize, f);
    fwrite(data + at, 1, (size_t)(size - at), f);
    fclose(f);
    return 0;
}

static int apply(const WCHAR *path, const char *scriptPath)
{
    FILE *script = fopen(scriptPath, "rb");
    if (!script)
        return fail("cannot open the script");
    static char line[65536];
    while (fgets(line, sizeof line, script)) {
        line[strcspn(line, "\n")] = 0;
        /* The command and the section end at a tab; set's key too; the rest is the value or line. */
        char *section = strchr(line, '\t');
        if (!section)
            continue;
        *section++ = 0;
        char *rest = strchr(section, '\t');
        if (!rest)
            return fail("a script line without its text");
        *rest++ = 0;
        if (strcmp(line, "set") == 0) {
            char *value = strchr(rest, '\t');
            if (!value)
                return fail("a set line without its value");
            *value++ = 0;
            WCHAR *s = widen(section), *key = widen(rest), *v = widen(value);
            if (!WritePrivateProfileStringW(s, key, v, path))
                return fail("WritePrivateProfileStringW refused");
            free(s), free(key), free(v);
        } else if (strcmp(line, "edit") == 0) {
            WCHAR *s = widen(section), *text = widen(rest);
            if (editAfterHeader(path, s, text))
                return 1;
            free(s), free(text);
        } else {
            return fail("unknown script line");
        }
    }
    fclose(script);
    return 0;
}

static int dump(const WCHAR *path, const WCHAR *outPath)
{
    enum { kSize = 1 << 20 };
    static WCHAR names[kSize], items[kSize], value[kSize];
    FILE *out = _wfopen(outPath, L"wb");
    if (!out)
        return fail("cannot create the dump");
    GetPrivateProfileSectionNamesW(names, kSize, path);
    for (WCHAR *name = names; *name; name += lstrlenW(name) + 1) {
        fputs("[", out);
        putEscaped(out, name, lstrlenW(name));
        fputs("]\n", out);
        GetPrivateProfileSectionW(name, items, kSize, path);
        for (WCHAR *item = items; *item; item += lstrlenW(item) + 1) {
            fputs("line ", out);
            putEscaped(out, item, lstrlenW(item));
            fputs("\n", out);
        }
        for (WCHAR *item = items; *item; item += lstrlenW(item) + 1) {
            const WCHAR *eq = wcschr(item, L'=');
            int keyLength = eq ? (int)(eq - item) : lstrlenW(item);
            WCHAR key[4096];
            lstrcpynW(key, item, keyLength + 1 < 4096 ? keyLength + 1 : 4096);
            DWORD n = GetPrivateProfileStringW(name, key, L"\x01", value, kSize, path);
            fputs("get ", out);
            putEscaped(out, key, lstrlenW(key));
            fputs("\t", out);
            if (n == 1 && value[0] == 1)
                fputs("<none>", out);
            else
                putEscaped(out, value, (int)n);
            fputs("\n", out);
        }
    }
    fclose(out);
    return 0;
}

static int tables(const WCHAR *dir, int count, char **codePages)
{
    for (int i = 0; i < count; ++i) {
        UINT cp = (UINT)atoi(codePages[i]);
        WCHAR path[MAX_PATH];
        swprintf(path, MAX_PATH, L"%ls\\%u.txt", dir, cp);
        FILE *out = _wfopen(path, L"wb");
        if (!out)
            return fail("cannot create a table file");
        for (int v = 0; v < 0x10000 + 0x100; ++v) {
            unsigned char bytes[2];
            int n = v < 0x100 ? 1 : 2;
            if (n == 1) {
                bytes[0] = (unsigned char)v;
            } else {
                bytes[0] = (unsigned char)((v - 0x100) >> 8);
                bytes[1] = (unsigned char)((v - 0x100) & 0xFF);
                if (bytes[0] < 0x80)
                    continue;
            }
            WCHAR chars[4];
            int m = MultiByteToWideChar(cp, 0, (const char *)bytes, n, chars, 4);
            fprintf(out, n == 1 ? "b %02X:" : "b %02X%02X:", bytes[0], bytes[1]);
            for (int k = 0; k < m; ++k)
                fprintf(out, " %04X", chars[k]);
            fputs("\n", out);
        }
        for (int c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            WCHAR w = (WCHAR)c;
            char bytes[8];
            BOOL usedDefault = FALSE;
            int m = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, sizeof bytes, NULL, &usedDefault);
            fprintf(out, "c %04X:", c);
            if (usedDefault || m <= 0)
                fputs(" -", out);
            else
                for (int k = 0; k < m; ++k)
                    fprintf(out, " %02X", (unsigned char)bytes[k]);
            fputs("\n", out);
        }
        fclose(out);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "acp") == 0) {
        printf("%u\n", GetACP());
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "new-utf16") == 0) {
        FILE *f = _wfopen(widen(argv[2]), L"wb");
        if (!f)
            return fail("cannot create the file");
        fwrite("\xFF\xFE", 1, 2, f);
        fclose(f);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "apply") == 0)
        return apply(widen(argv[2]), argv[3]);
    if (argc == 4 && strcmp(argv[1], "dump") == 0)
        return dump(widen(argv[2]), widen(argv[3]));
    if (argc >= 4 && strcmp(argv[1], "tables") == 0)
        return tables(widen(argv[2]), argc - 3, argv + 3);
    fputs("usage: profile_caller acp | new-utf16 FILE | apply FILE SCRIPT | dump FILE OUT | tables DIR CP...\n", stderr);
    return 1;
}
