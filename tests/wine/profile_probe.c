/* Runs the Win32 profile functions under Wine for the settings file tests.

   profile_probe.exe COMMANDS OUTPUT

   COMMANDS holds one request a line, fields separated by tabs, every text
   field in hexadecimal so that no byte depends on how a command line is
   converted:
     R <file> <section> <key> <default> <buffer size>
     W <file> <section> <key> <value>
     A                         (prints the ANSI code page)
     M <mutex> <file>          (watches a named mutex until it is gone)
   OUTPUT gets one line per request: "R <returned length> <bytes>",
   "W <1 or 0>", "A <code page>"; for M, "H 1" once the mutex is seen (or
   "H 0" if it never is within a minute) and then "M <size>", the file's size
   in bytes at the moment the mutex was gone (-1 without the file). The file
   names are Windows paths. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static int unhex(const char* s, char* out, size_t room) {
  size_t n = strlen(s), i;
  if (n % 2 != 0 || n / 2 + 1 > room) return -1;
  for (i = 0; i < n / 2; ++i) {
    unsigned v;
    if (sscanf(s + 2 * i, "%2x", &v) != 1) return -1;
    out[i] = (char)v;
  }
  out[n / 2] = 0;
  return (int)(n / 2);
}

static void hex(FILE* f, const char* s, size_t n) {
  size_t i;
  if (n == 0) fputc('-', f);
  for (i = 0; i < n; ++i) fprintf(f, "%02x", (unsigned char)s[i]);
}

#define FIELD 8192

int main(int argc, char** argv) {
  static char line[4 * 1024 * 1024];
  static char file[FIELD], section[FIELD], key[FIELD], def[FIELD];
  static char value[2 * 1024 * 1024];
  static char buffer[65536];
  FILE* in;
  FILE* out;
  if (argc != 3) {
    fprintf(stderr, "usage: profile_probe COMMANDS OUTPUT\n");
    return 2;
  }
  in = fopen(argv[1], "rb");
  out = fopen(argv[2], "wb");
  if (in == NULL || out == NULL) return 2;
  while (fgets(line, sizeof line, in) != NULL) {
    char* f[7];
    int n = 0;
    char* p = strtok(line, "\t\r\n");
    while (p != NULL && n < 7) {
      f[n++] = p;
      p = strtok(NULL, "\t\r\n");
    }
    if (n == 0) continue;
    if (f[0][0] == 'A') {
      fprintf(out, "A %u\n", GetACP());
    } else if (f[0][0] == 'R' && n == 6) {
      DWORD size = (DWORD)atoi(f[5]), got;
      const char* sec;
      const char* k;
      if (size > sizeof buffer) size = sizeof buffer;
      unhex(f[1], file, sizeof file);
      /* "-" stands for a null pointer. */
      sec = strcmp(f[2], "-") == 0 ? NULL : (unhex(f[2], section, sizeof section), section);
      k = strcmp(f[3], "-") == 0 ? NULL : (unhex(f[3], key, sizeof key), key);
      unhex(strcmp(f[4], "-") == 0 ? "" : f[4], def, sizeof def);
      memset(buffer, 0x7f, sizeof buffer);
      got = GetPrivateProfileStringA(sec, k, def, buffer, size, file);
      fprintf(out, "R %lu ", (unsigned long)got);
      hex(out, buffer, got);
      fputc('\n', out);
    } else if (f[0][0] == 'W' && n == 5) {
      BOOL ok;
      unhex(f[1], file, sizeof file);
      unhex(f[2], section, sizeof section);
      unhex(f[3], key, sizeof key);
      unhex(strcmp(f[4], "-") == 0 ? "" : f[4], value, sizeof value);
      ok = WritePrivateProfileStringA(section, key, value, file);
      fprintf(out, "W %d\n", ok ? 1 : 0);
    } else if (f[0][0] == 'M' && n == 3) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      HANDLE h = NULL;
      int waited;
      unhex(f[1], key, sizeof key);
      unhex(f[2], file, sizeof file);
      for (waited = 0; waited < 60000 && (h = OpenMutexA(SYNCHRONIZE, FALSE, key)) == NULL; ++waited) Sleep(1);
      fprintf(out, "H %d\n", h != NULL ? 1 : 0);
      fflush(out);
      /* Our own handle would keep it alive: each look closes it again. */
      while (h != NULL) {
        CloseHandle(h);
        Sleep(1);
        h = OpenMutexA(SYNCHRONIZE, FALSE, key);
      }
      if (GetFileAttributesExA(file, GetFileExInfoStandard, &data))
        fprintf(out, "M %lu\n", (unsigned long)data.nFileSizeLow);
      else
        fprintf(out, "M -1\n");
    } else {
      fprintf(out, "? bad request\n");
    }
    fflush(out);
  }
  fclose(out);
  fclose(in);
  return 0;
}
