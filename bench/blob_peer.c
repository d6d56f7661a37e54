/* The peer of the blob benchmark: a minimal client of the Firebird C API that reads the
 * stored file of catalogue row CODIGO = '1' in 64 KB segments into a file, flushes the file
 * to disk and prints its peak memory. Usage: blob_peer <database> <output file> */
#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Prints what failed, then the engine's status vector when one is given, and ends the process with
   status 1. */
static void die(const char* what, const ISC_STATUS* status) {
  fprintf(stderr, "blob_peer: %s\n", what);
  if (status) isc_print_status(status);
  exit(1);
}

/* Returns the last VmHWM value in kB, or -1 when the line is absent; strtol skips the spaces
   before the figure. */
static long peak_kb(void) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
  if (f) fclose(f);
  return kb;
}

/* Appends one parameter as its tag, a single length byte, then the string's bytes without a
   terminator. */
static void add_string(char** p, char tag, const char* value) {
  *(*p)++ = tag;
  *(*p)++ = (char)strlen(value);
  memcpy(*p, value, strlen(value));
  *p += strlen(value);
}

int main(int argc, char** argv) {
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  isc_stmt_handle stmt = 0;
  isc_blob_handle blob = 0;
  char dpb[128], *p = dpb;
  if (argc != 3) die("usage: blob_peer <database> <output file>", NULL);

  *p++ = isc_dpb_version1;
  add_string(&p, isc_dpb_user_name, "DBUKOVA8");
  add_string(&p, isc_dpb_lc_ctype, "WIN1252");
  if (isc_attach_database(st, 0, argv[1], &db, (short)(p - dpb), dpb)) die("attach", st);
  if (isc_start_transaction(st, &tr, 1, &db, 0, NULL)) die("transaction", st);
  if (isc_dsql_allocate_statement(st, &db, &stmt)) die("statement", st);

  /* This output descriptor is for the single blob column; the prepare below fills in its type. */
  XSQLDA* out = (XSQLDA*)calloc(1, XSQLDA_LENGTH(1));
  out->version = SQLDA_VERSION1;
  out->sqln = 1;
  if (isc_dsql_prepare(st, &tr, &stmt, 0, "SELECT ARQUIVOSALVO FROM ATUALIZACAO WHERE CODIGO = '1'",
                       3, out))
    die("prepare", st);
  ISC_QUAD id;
  short null_flag = 0;
  /* The fetch writes the blob id and its null flag into these two variables. */
  out->sqlvar[0].sqldata = (char*)&id;
  out->sqlvar[0].sqlind = &null_flag;
  if (isc_dsql_execute(st, &tr, &stmt, 1, NULL)) die("execute", st);
  /* A missing row and a null blob both end the run. */
  if (isc_dsql_fetch(st, &stmt, 1, out) != 0 || null_flag) die("no row", NULL);
  if (isc_open_blob2(st, &db, &tr, &blob, &id, 0, NULL)) die("open blob", st);

  FILE* f = fopen(argv[2], "wb");
  if (!f) die("cannot create the output file", NULL);
  static char buffer[65535]; /* the largest segment: 64 KB less one byte */
  for (;;) {
    unsigned short got = 0;
    /* isc_segment means the buffer took only part of a segment, and the bytes in it are still
       written; isc_segstr_eof ends the loop. */
    ISC_STATUS r = isc_get_segment(st, &blob, &got, sizeof buffer, buffer);
    if (r && st[1] == isc_segstr_eof) break;
    if (r && st[1] != isc_segment) die("read blob", st);
    if (fwrite(buffer, 1, got, f) != got) die("write", NULL);
  }
  /* Syncing makes the measured run include writing to disk, not only copying into the page cache. */
  if (fflush(f) != 0 || fsync(fileno(f)) != 0 || fclose(f) != 0) die("flush", NULL);
  isc_close_blob(st, &blob);
  isc_dsql_free_statement(st, &stmt, DSQL_drop);
  isc_commit_transaction(st, &tr);
  isc_detach_database(st, &db);
  printf("peak_kb=%ld\n", peak_kb());
  return 0;
}
