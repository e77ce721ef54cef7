// Builds the export template "repxls" from the parts kept beside this file: each argument after
// the output names one part, as PATH_IN_WORKBOOK=FILE. The parts go in in the order given, so
// "[Content_Types].xml" comes first as spreadsheet programs expect; no folder entries.
// Usage: crea_repxls OUTPUT PART=FILE ...

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: crea_repxls USCITA PARTE=FILE ...\n");
        return 2;
    }
    int codice = 0;
    zip_t* z = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &codice);
    if (z == nullptr) {
        std::fprintf(stderr, "crea_repxls: impossibile creare %s (%d)\n", argv[1], codice);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const char* uguale = std::strchr(argv[i], '=');
        if (uguale == nullptr) {
            std::fprintf(stderr, "crea_repxls: argomento senza '=': %s\n", argv[i]);
            zip_discard(z);
            return 2;
        }
        const std::string nome(argv[i], static_cast<size_t>(uguale - argv[i]));
        zip_source_t* sorgente = zip_source_file(z, uguale + 1, 0, -1);
        const zip_int64_t indice =
            sorgente ? zip_file_add(z, nome.c_str(), sorgente, ZIP_FL_ENC_UTF_8) : -1;
        if (indice < 0) {
            std::fprintf(stderr, "crea_repxls: %s: %s\n", uguale + 1, zip_strerror(z));
            zip_source_free(sorgente);
            zip_discard(z);
            return 1;
        }
        // A fixed time keeps the build reproducible.
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(indice), 1704067200, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(z) != 0) {
        std::fprintf(stderr, "crea_repxls: %s: %s\n", argv[1], zip_strerror(z));
        zip_discard(z);
        return 1;
    }
    return 0;
}
