// The yardstick of bench_esportazione: the grid's texts (one row a line, tab-separated: due
// date, description, customer or supplier, reference, payment method, payment, receipt, state)
// written by libxlsxwriter as the export writes them: the date as a date value with a
// dd/mm/yyyy format, the amounts as numbers (none for 0) with #,##0.00, the rest as texts, under
// a title row. It links libxlsxwriter alone. The texts are read first; what it times and prints
// (milliseconds) is the conversion of the texts and the writing of the workbook.
//
//   confronto_libxlsxwriter TESTI USCITA [--constant-memory]

#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An amount as the grid shows it (1.234,50; -250,00): digits, the comma as the decimal point.
double Importo(const std::string& testo) {
    char buf[64];
    size_t n = 0;
    bool negativo = false;
    for (const char c : testo) {
        if (c >= '0' && c <= '9') {
            buf[n++] = c;
        } else if (c == ',') {
            buf[n++] = '.';
        } else if (c == '-') {
            negativo = !negativo;
        }
        if (n >= sizeof buf - 1) {
            break;
        }
    }
    buf[n] = '\0';
    const double v = n ? std::strtod(buf, nullptr) : 0.0;
    return negativo ? -v : v;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: confronto_libxlsxwriter TESTI USCITA [--constant-memory]\n");
        return 2;
    }
    const bool streaming = argc > 3 && std::strcmp(argv[3], "--constant-memory") == 0;
    std::vector<std::vector<std::string>> righe;
    {
        std::ifstream in(argv[1]);
        std::string linea;
        while (std::getline(in, linea)) {
            std::vector<std::string> campi;
            size_t da = 0;
            for (;;) {
                const size_t tab = linea.find('\t', da);
                campi.push_back(linea.substr(da, tab == std::string::npos ? tab : tab - da));
                if (tab == std::string::npos) {
                    break;
                }
                da = tab + 1;
            }
            campi.resize(8);
            righe.push_back(std::move(campi));
        }
    }
    std::remove(argv[2]);

    const auto inizio = std::chrono::steady_clock::now();
    lxw_workbook_options opzioni{};
    opzioni.constant_memory = streaming ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(argv[2], &opzioni);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Foglio1");
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    lxw_format* importo = workbook_add_format(wb);
    format_set_num_format(importo, "#,##0.00");
    lxw_format* titolo = workbook_add_format(wb);
    format_set_bold(titolo);
    worksheet_set_column(ws, 0, 0, 12.7, data);
    worksheet_set_column(ws, 1, 1, 40.7, nullptr);
    worksheet_set_column(ws, 2, 2, 32.7, nullptr);
    worksheet_set_column(ws, 3, 4, 18.7, nullptr);
    worksheet_set_column(ws, 5, 6, 14.7, importo);
    worksheet_set_column(ws, 7, 7, 14.7, nullptr);
    worksheet_freeze_panes(ws, 1, 0);
    const char* titoli[] = {"Data Scad.",     "Descrizione", "Cliente/Fornitore", "Riferimento",
                            "Mod. Pagamento", "Pagamento",   "Incasso",           "Stato"};
    for (lxw_col_t k = 0; k < 8; ++k) {
        worksheet_write_string(ws, 0, k, titoli[k], titolo);
    }
    lxw_row_t r = 1;
    for (const std::vector<std::string>& campi : righe) {
        const std::string& d = campi[0];
        if (d.size() == 10) {
            lxw_datetime dt{};
            dt.day = std::atoi(d.substr(0, 2).c_str());
            dt.month = std::atoi(d.substr(3, 2).c_str());
            dt.year = std::atoi(d.substr(6, 4).c_str());
            worksheet_write_datetime(ws, r, 0, &dt, data);
        }
        for (lxw_col_t k : {1, 2, 3, 4, 7}) {
            if (!campi[k].empty()) {
                worksheet_write_string(ws, r, k, campi[k].c_str(), nullptr);
            }
        }
        for (lxw_col_t k : {5, 6}) {
            const double v = Importo(campi[k]);
            if (v != 0) {
                worksheet_write_number(ws, r, k, v, importo);
            }
        }
        ++r;
    }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::fprintf(stderr, "workbook_close non riuscito\n");
        return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inizio)
            .count();
    std::printf("%.1f\n", ms);
    return 0;
}
