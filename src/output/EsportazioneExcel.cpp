#include "output/EsportazioneExcel.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "core/DateImporti.h"

using namespace std::string_view_literals;

namespace {

// TrovaFoglio compares this name exactly, letter case included.
constexpr const char* NomeFoglio = "Foglio1";
// Columns A to H take the grid's columns; cells beyond H in a template row are kept.
constexpr int ColonneScritte = 8;
// The rows are the bulk of the file and are written once: fast compression is the better trade.
constexpr zip_uint32_t LivelloCompressione = 1;
// How often the caller hears how far the rows have got: at every step of a bar of this many
// steps, and at least every so many rows.
constexpr qsizetype PassiAvanzamento = 200;
// Together they give the step in rows: 100,000 rows make 100,000 / 200 = 500, while 1,000,000
// would make 5,000 and are held to 2,048.
constexpr qsizetype PassoAvanzamentoMassimo = 2048;

// --- Reading the template -----------------------------------------------------------------------

bool LeggiParte(zip_t* z, const std::string& nome, std::string& contenuto) {
    // Reads one entry whole into `contenuto`. The size comes from the archive's directory, so an
    // entry without a known size or above 1 GiB is refused before memory is reserved for it.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, nome.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        st.size > (zip_uint64_t{1} << 30)) {
        return false;
    }
    zip_file_t* f = zip_fopen(z, nome.c_str(), 0);
    if (f == nullptr) {
        return false;
    }
    contenuto.resize(st.size);
    const zip_int64_t letti = st.size == 0 ? 0 : zip_fread(f, contenuto.data(), st.size);
    zip_fclose(f);
    // Fewer bytes than announced count as failure; `contenuto` has been resized by then and must
    // not be used.
    return letti == static_cast<zip_int64_t>(st.size);
}

// The name of an element or attribute without its namespace prefix.
std::string_view NomeLocale(const char* nome) {
    const std::string_view n(nome);
    // The result is a view into `nome` and lives no longer than that text. "x:row" gives "row",
    // and a name without a prefix is given back whole.
    const size_t due = n.rfind(':');
    return due == std::string_view::npos ? n : n.substr(due + 1);
}

// The first child element with this local name, or a null node. pugixml lets a null node be asked
// for children and gives none, so callers chain calls without testing in between.
pugi::xml_node Figlio(pugi::xml_node nodo, std::string_view nome) {
    for (pugi::xml_node f : nodo.children()) {
        if (f.type() == pugi::node_element && NomeLocale(f.name()) == nome) {
            return f;
        }
    }
    return {};
}

// A relationship's target, from the folder of the part that names it, as a name in the zip.
std::string Risolvi(const std::string& cartella, const std::string& destinazione) {
    // `cartella` must be empty or end in a slash, as CartellaDi gives it. From "xl/", the target
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "../a.xml" becomes "a.xml"; a
    // target with a leading slash starts from the root of the package.
    const std::string intero = !destinazione.empty() && destinazione.front() == '/'
                                   ? destinazione.substr(1)
                                   : cartella + destinazione;
    std::vector<std::string> pezzi;
    size_t inizio = 0;
    while (inizio <= intero.size()) {
        size_t fine = intero.find('/', inizio);
        if (fine == std::string::npos) {
            fine = intero.size();
        }
        const std::string pezzo = intero.substr(inizio, fine - inizio);
        if (pezzo == "..") {
            // A ".." above the root is dropped, since there is nothing left to go up from.
            if (!pezzi.empty()) {
                pezzi.pop_back();
            }
        } else if (!pezzo.empty() && pezzo != ".") {
            pezzi.push_back(pezzo);
        }
        inizio = fine + 1;
    }
    std::string r;
    for (const std::string& p : pezzi) {
        r += r.empty() ? p : "/" + p;
    }
    return r;
}

// Keeps the slash at the end, so that the folder can be joined to a name directly:
// "xl/workbook.xml" gives "xl/", a name without a folder gives an empty text.
std::string CartellaDi(const std::string& parte) {
    const size_t barra = parte.rfind('/');
    return barra == std::string::npos ? std::string() : parte.substr(0, barra + 1);
}

// The target of the relationship of `parte` that `scegli` picks; empty when there is none.
template <typename Scegli>
std::string Relazione(zip_t* z, const std::string& parte, Scegli scegli) {
    const std::string cartella = CartellaDi(parte);
    // The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels". An empty `parte`
    // stands for the package itself and gives "_rels/.rels".
    const std::string rels = cartella + "_rels/" + parte.substr(cartella.size()) + ".rels";
    std::string testo;
    pugi::xml_document doc;
    if (!LeggiParte(z, rels, testo) || !doc.load_buffer(testo.data(), testo.size())) {
        return {};
    }
    for (pugi::xml_node r : doc.document_element().children()) {
        if (NomeLocale(r.name()) == "Relationship" && scegli(r)) {
            return Risolvi(cartella, r.attribute("Target").value());
        }
    }
    return {};
}

// The zip name of the sheet called `nome`, found through the package's relationships.
std::string TrovaFoglio(zip_t* z, const char* nome) {
    // Compared by its ending, because the part of the type before it differs between the variants
    // of the format.
    std::string cartellaDiLavoro = Relazione(z, std::string(), [](pugi::xml_node r) {
        return std::string_view(r.attribute("Type").value()).ends_with("/officeDocument");
    });
    // The usual place, tried when the package's relationships do not name the workbook.
    if (cartellaDiLavoro.empty()) {
        cartellaDiLavoro = "xl/workbook.xml";
    }
    std::string testo;
    pugi::xml_document doc;
    if (!LeggiParte(z, cartellaDiLavoro, testo) || !doc.load_buffer(testo.data(), testo.size())) {
        return {};
    }
    std::string id;
    for (pugi::xml_node f : Figlio(doc.document_element(), "sheets").children()) {
        if (NomeLocale(f.name()) == "sheet" &&
            std::string_view(f.attribute("name").value()) == nome) {
            for (pugi::xml_attribute a : f.attributes()) {
                // The prefix of the relationship id is the file's own choice, so only the ending
                // is tested. The colon keeps "sheetId" from matching.
                if (std::string_view(a.name()).ends_with(":id")) {
                    id = a.value();
                }
            }
        }
    }
    if (id.empty()) {
        return {};
    }
    return Relazione(z, cartellaDiLavoro, [&](pugi::xml_node r) {
        return std::string_view(r.attribute("Id").value()) == id;
    });
}

// Collects pugixml's output, which arrives in pieces, into a string that must outlive the writer.
struct ScrittoreStringa : pugi::xml_writer {
    std::string& s;
    explicit ScrittoreStringa(std::string& destinazione) : s(destinazione) {}
    void write(const void* dati, size_t n) override { s.append(static_cast<const char*>(dati), n); }
};

// The raw format adds no indentation or line breaks, so a template row goes back into the sheet
// without new white space.
std::string Stampa(pugi::xml_node nodo) {
    std::string s;
    ScrittoreStringa w(s);
    nodo.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return s;
}

// "B12" -> 2 (column) and 12; zero for what is missing.
void LeggiRiferimento(std::string_view ref, int& colonna, int& riga) {
    colonna = 0;
    riga = 0;
    size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        // Letters count in base 26 with A as 1 and no zero: "AB" is 1 * 26 + 2 = 28. A reference
        // without capital letters leaves the column at 0, which the caller takes as "no
        // reference".
        colonna = colonna * 26 + (ref[i] - 'A' + 1);
    }
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
        riga = riga * 10 + (ref[i] - '0');
    }
}

// The reverse of the letters in LeggiRiferimento, last letter first: 28 gives (28 - 1) % 26 = 1,
// "B", then (28 - 1) / 26 = 1, "A", and is written backwards as "AB". Zero writes nothing. The
// largest int needs seven letters.
void ColonnaInLettere(int colonna, std::string& out) {
    char lettere[8];
    int n = 0;
    while (colonna > 0 && n < 8) {
        lettere[n++] = static_cast<char>('A' + (colonna - 1) % 26);
        colonna = (colonna - 1) / 26;
    }
    while (n > 0) {
        out += lettere[--n];
    }
}

template <typename Uscita>
void AggiungiIntero(Uscita& out, qint64 n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Tells a cell with content from one that merely carries a style. A formula counts even when its
// stored result is empty.
bool ContieneQualcosa(pugi::xml_node cella) {
    if (Figlio(cella, "f")) {
        return true;
    }
    if (pugi::xml_node v = Figlio(cella, "v"); v && *v.child_value() != '\0') {
        return true;
    }
    if (pugi::xml_node is = Figlio(cella, "is")) {
        for (pugi::xml_node parte : is.children()) {
            // Inline text stands either directly under the element or inside formatted runs, one
            // level deeper.
            const pugi::xml_node t = NomeLocale(parte.name()) == "t" ? parte : Figlio(parte, "t");
            if (t && *t.child_value() != '\0') {
                return true;
            }
        }
    }
    return false;
}

// One row of the template's sheet as it will be written again.
struct RigaModello {
    int numero = 0;
    bool occupataA = false;  // column A holds something: the row stays, the grid row is dropped
    std::string intera;      // the row as the template has it
    std::string apertura;    // its <row ...> tag, for a row the grid fills
    std::string oltre;       // its cells beyond H, kept after the grid's
    // Indexed by column number from 1, so entry 0 is unused. -1 means that the row has no style of
    // its own for the column, which is not the same as style 0.
    int stile[ColonneScritte + 1] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // its cells' styles
};

// --- Writing the rows ---------------------------------------------------------------------------

bool SpazioXml(char16_t u) {
    // The carriage return is not listed because AggiungiTesto escapes it, so it never reaches the
    // XML as white space.
    return u == u' ' || u == u'\t' || u == u'\n';
}

// "_x" and four hex digits and "_": how the format escapes a character; a text that holds such a
// sequence has its "_" escaped, so that it reads back as typed.
bool SequenzaFuga(const char16_t* p, qsizetype resto) {
    // `resto` counts the characters from p[0] on, and seven are needed before p[6] may be read.
    // The caller has already seen that p[0] is the underscore.
    if (resto < 7 || p[1] != u'x' || p[6] != u'_') {
        return false;
    }
    for (int k = 2; k < 6; ++k) {
        const char16_t h = p[k];
        if (!((h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F'))) {
            return false;
        }
    }
    return true;
}

template <typename Uscita>
void Fuga(Uscita& out, unsigned codice) {
    static const char cifre[] = "0123456789ABCDEF";
    out += "_x";
    for (int k = 3; k >= 0; --k) {
        out += cifre[(codice >> (k * 4)) & 0xF];
    }
    out += '_';
}

// The text as cell text in UTF-8: markup characters as entities; characters XML cannot carry
// (control characters, a carriage return that a reader would turn into a line feed, lone
// surrogates) as the format's _xHHHH_ escapes, so every text comes back as it was.
template <typename Uscita>
void AggiungiTesto(Uscita& out, const QString& testo) {
    const char16_t* p = reinterpret_cast<const char16_t*>(testo.utf16());
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            switch (u) {
                case u'<':
                    out += "&lt;";
                    break;
                case u'>':
                    out += "&gt;";
                    break;
                case u'&':
                    out += "&amp;";
                    break;
                case u'_':
                    if (SequenzaFuga(p + i, n - i)) {
                        Fuga(out, u);
                    } else {
                        out += '_';
                    }
                    break;
                default:
                    if (u < 0x20 && u != u'\t' && u != u'\n') {
                        Fuga(out, u);
                    } else {
                        out += static_cast<char>(u);
                    }
            }
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
                   p[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF) {
            Fuga(out, u);
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

// The same for a text held as UTF-8, straight from its bytes: the bytes of a plain character
// are copied as they are. False, adding nothing, for bytes that are not plain UTF-8 (a byte order
// mark, a malformed sequence): those go through the UTF-16 path as the grid reads them.
template <typename Uscita>
bool AggiungiByte(Uscita& out, std::string_view testo) {
    const std::size_t n = testo.size();
    if (n >= 3 && testo.substr(0, 3) == "\xEF\xBB\xBF") {
        return false;
    }
    const std::size_t inizio = out.size();
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(testo[k]); };
    const auto seguito = [&](std::size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
    // The bytes that need a look: markup, "_", controls and all beyond ASCII.
    static constexpr auto speciale = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c) {
            t[c] = c < 0x20 || c >= 0x80 || c == '<' || c == '>' || c == '&' || c == '_';
        }
        t['\t'] = false;
        t['\n'] = false;
        return t;
    }();
    std::size_t libero = 0;  // the bytes from here on are not copied yet
    for (std::size_t i = 0; i < n;) {
        if (!speciale[byte(i)]) {
            ++i;
            continue;
        }
        const unsigned char c = byte(i);
        if (c >= 0x80) {
            std::size_t lunghezza = 0;
            if (c >= 0xC2 && c <= 0xDF) {
                lunghezza = seguito(i + 1) ? 2 : 0;
            } else if (c >= 0xE0 && c <= 0xEF) {
                const unsigned char d = i + 1 < n ? byte(i + 1) : 0;
                const bool valido = (c == 0xE0 ? d >= 0xA0 : true) && (c == 0xED ? d < 0xA0 : true);
                lunghezza = valido && seguito(i + 1) && seguito(i + 2) ? 3 : 0;
                // U+FFFE and U+FFFF, which XML cannot carry.
                if (lunghezza == 3 && c == 0xEF && d == 0xBF && byte(i + 2) >= 0xBE) {
                    out.append(testo.data() + libero, i - libero);
                    Fuga(out, 0xFF00u | (byte(i + 2) == 0xBE ? 0xFEu : 0xFFu));
                    i += 3;
                    libero = i;
                    continue;
                }
            } else if (c >= 0xF0 && c <= 0xF4) {
                const unsigned char d = i + 1 < n ? byte(i + 1) : 0;
                const bool valido = (c == 0xF0 ? d >= 0x90 : true) && (c == 0xF4 ? d < 0x90 : true);
                lunghezza = valido && seguito(i + 1) && seguito(i + 2) && seguito(i + 3) ? 4 : 0;
            }
            if (lunghezza == 0) {
                out.resize(inizio);
                return false;
            }
            i += lunghezza;
            continue;
        }
        const char* entita = nullptr;
        bool fuga = false;
        switch (c) {
            case '<':
                entita = "&lt;";
                break;
            case '>':
                entita = "&gt;";
                break;
            case '&':
                entita = "&amp;";
                break;
            case '_': {
                const std::string_view resto = testo.substr(i);
                fuga = resto.size() >= 7 && resto[1] == 'x' && resto[6] == '_' &&
                       std::all_of(resto.begin() + 2, resto.begin() + 6, [](char h) {
                           return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') ||
                                  (h >= 'A' && h <= 'F');
                       });
                break;
            }
            default:
                fuga = c < 0x20 && c != '\t' && c != '\n';
        }
        if (entita != nullptr || fuga) {
            out.append(testo.data() + libero, i - libero);
            if (entita != nullptr) {
                out += entita;
            } else {
                Fuga(out, c);
            }
            libero = i + 1;
        }
        ++i;
    }
    out.append(testo.data() + libero, n - libero);
    return true;
}

// The amount a grid cell shows, as a number: the stored amount to the cent, as its text reads
// back. An amount that is already a whole number of cents is its own text's value, without
// making the text; `testo` gives the grid's text for the others.
template <typename Testo>
double ImportoMostrato(double importo, Testo testo) {
    if (importo == 0) {
        return 0;
    }
    if (std::fabs(importo) < 1e13 && std::round(importo * 100) / 100 == importo) {
        return importo;
    }
    return LeggiImporto(testo());
}

// The sheet's bytes on their way to the zip: a buffer whose appends are inlined (a row is some
// forty of them) and whose bytes already handed over are dropped from its front.
class BufferFoglio {
  public:
    BufferFoglio() = default;
    BufferFoglio(const BufferFoglio&) = delete;
    BufferFoglio& operator=(const BufferFoglio&) = delete;

    std::size_t size() const { return fine_; }
    const char* data() const { return dati_.get(); }
    void clear() { fine_ = 0; }
    void resize(std::size_t n) {
        Spazio(n > fine_ ? n - fine_ : 0);
        fine_ = n;
    }
    void append(const char* p, std::size_t n) {
        Spazio(n);
        std::memcpy(dati_.get() + fine_, p, n);
        fine_ += n;
    }
    BufferFoglio& operator+=(std::string_view v) {
        append(v.data(), v.size());
        return *this;
    }
    BufferFoglio& operator+=(char c) {
        Spazio(1);
        dati_[fine_++] = c;
        return *this;
    }
    // Drops the first `n` bytes.
    void Togli(std::size_t n) {
        std::memmove(dati_.get(), dati_.get() + n, fine_ - n);
        fine_ -= n;
    }

  private:
    void Spazio(std::size_t n) {
        if (fine_ + n > capienza_) {
            Cresci(n);
        }
    }
    void Cresci(std::size_t n) {
        const std::size_t capienza = std::max({capienza_ * 2, fine_ + n, std::size_t{1} << 18});
        auto nuovi = std::make_unique_for_overwrite<char[]>(capienza);
        if (fine_ > 0) {
            std::memcpy(nuovi.get(), dati_.get(), fine_);
        }
        dati_ = std::move(nuovi);
        capienza_ = capienza;
    }

    std::unique_ptr<char[]> dati_;
    std::size_t fine_ = 0;
    std::size_t capienza_ = 0;
};

// The sheet's rows, written by a thread of their own while libzip compresses what is ready, so
// that the writing and the compression, which take the time, overlap. The rows go over in pieces
// of some tens of kilobytes through a queue of a few pieces: the memory stays the same for any
// number of rows. Only the reading side, libzip's, tells the caller how far the rows have got.
// The grid's rows must not change while the sheet is written (the window starts nothing else
// meanwhile).
class RigheFoglio {
  public:
    RigheFoglio(const RigheMovimenti& righe, std::string prima, std::string dopo,
                std::vector<RigaModello> modello, const int (&stili)[ColonneScritte + 1],
                const std::function<void(qsizetype)>& avanzamento)
        : righe_(righe),
          prima_(std::move(prima)),
          dopo_(std::move(dopo)),
          modello_(std::move(modello)),
          avanzamento_(avanzamento),
          passo_(
              std::clamp<qsizetype>(righe.size() / PassiAvanzamento, 1, PassoAvanzamentoMassimo)) {
        std::copy(std::begin(stili), std::end(stili), std::begin(stiliColonna_));
        for (int k = 1; k <= ColonneScritte; ++k) {
            FineApertura(stiliColonna_[k], fineAperture_[k]);
        }
        zip_error_init(&errore);
    }
    ~RigheFoglio() {
        Ferma();
        zip_error_fini(&errore);
    }
    RigheFoglio(const RigheFoglio&) = delete;
    RigheFoglio& operator=(const RigheFoglio&) = delete;

    // From the first row, on a thread of its own.
    void Riparti() {
        Ferma();
        fase_ = Fase::Inizio;
        g_ = 0;
        r_ = 2;
        t_ = 0;
        // The pieces of an earlier reading are free again (the thread is stopped).
        for (std::unique_ptr<Pezzo>& pezzo : pronti_) {
            liberi_.push_back(std::move(pezzo));
        }
        pronti_.clear();
        if (corrente_) {
            liberi_.push_back(std::move(corrente_));
        }
        letto_ = 0;
        finito_ = false;
        fallito_ = false;
        fermo_ = false;
        riportate_ = 0;
        lavoro_ = std::thread([this] { Lavora(); });
    }

    // Stops the writing thread, wherever it is.
    void Ferma() {
        {
            const std::lock_guard<std::mutex> blocco(m_);
            fermo_ = true;
        }
        cambiato_.notify_all();
        if (lavoro_.joinable()) {
            lavoro_.join();
        }
    }

    // Up to `n` bytes of the sheet into `dati`; 0 at its end, -1 when the rows could not be
    // written.
    zip_int64_t Leggi(char* dati, size_t n) {
        size_t fatti = 0;
        while (fatti < n && !finito_) {
            if (!corrente_ || letto_ == corrente_->dati.size()) {
                if (corrente_) {
                    finito_ = corrente_->ultimo;
                    Restituisci(std::move(corrente_));
                    continue;
                }
                {
                    std::unique_lock<std::mutex> blocco(m_);
                    cambiato_.wait(blocco, [this] { return !pronti_.empty() || fallito_; });
                    if (pronti_.empty()) {
                        zip_error_set(&errore, ZIP_ER_MEMORY, 0);
                        return -1;
                    }
                    corrente_ = std::move(pronti_.front());
                    pronti_.pop_front();
                }
                letto_ = 0;
                if (avanzamento_ && corrente_->righe / passo_ != riportate_ / passo_) {
                    riportate_ = corrente_->righe;
                    avanzamento_(riportate_);
                }
            }
            const size_t k = std::min(n - fatti, corrente_->dati.size() - letto_);
            std::memcpy(dati + fatti, corrente_->dati.data() + letto_, k);
            letto_ += k;
            fatti += k;
        }
        return static_cast<zip_int64_t>(fatti);
    }

    zip_error_t errore{};

  private:
    enum class Fase { Inizio, Righe, Fine };
    struct Pezzo {
        BufferFoglio dati;
        qsizetype righe = 0;  // grid rows written up to its end
        bool ultimo = false;
    };
    static constexpr std::size_t BytePezzo = 1 << 16;
    static constexpr int PezziMassimi = 4;

    // The writing thread: fills free pieces and queues them, until the sheet's end or Ferma().
    void Lavora() {
        try {
            for (;;) {
                std::unique_ptr<Pezzo> pezzo;
                {
                    std::unique_lock<std::mutex> blocco(m_);
                    cambiato_.wait(blocco, [this] {
                        return fermo_ || !liberi_.empty() || pezzi_ < PezziMassimi;
                    });
                    if (fermo_) {
                        return;
                    }
                    if (!liberi_.empty()) {
                        pezzo = std::move(liberi_.back());
                        liberi_.pop_back();
                    } else {
                        pezzo = std::make_unique<Pezzo>();
                        ++pezzi_;
                    }
                }
                pezzo->dati.clear();
                buffer_ = &pezzo->dati;
                // A piece also ends where the caller is to hear of the rows done.
                const qsizetype passo = g_ / passo_;
                while (pezzo->dati.size() < BytePezzo && fase_ != Fase::Fine &&
                       g_ / passo_ == passo) {
                    Prosegui();
                }
                buffer_ = nullptr;
                pezzo->righe = g_;
                pezzo->ultimo = fase_ == Fase::Fine;
                const bool ultimo = pezzo->ultimo;
                {
                    const std::lock_guard<std::mutex> blocco(m_);
                    pronti_.push_back(std::move(pezzo));
                }
                cambiato_.notify_all();
                if (ultimo) {
                    return;
                }
            }
        } catch (...) {
            // No memory for a piece: the reading side says so to libzip.
            {
                const std::lock_guard<std::mutex> blocco(m_);
                fallito_ = true;
            }
            cambiato_.notify_all();
        }
    }

    void Restituisci(std::unique_ptr<Pezzo> pezzo) {
        {
            const std::lock_guard<std::mutex> blocco(m_);
            liberi_.push_back(std::move(pezzo));
        }
        cambiato_.notify_all();
    }

    // Adds a slice of the sheet to the buffer.
    void Prosegui() {
        switch (fase_) {
            case Fase::Inizio:
                *buffer_ += prima_;
                // The template's rows above the first written one (its titles).
                while (t_ < modello_.size() && modello_[t_].numero < r_) {
                    *buffer_ += modello_[t_++].intera;
                }
                fase_ = Fase::Righe;
                return;
            case Fase::Righe:
                for (int k = 0; k < 64; ++k) {
                    const qsizetype passo = g_ / passo_;
                    if (!UnaRiga()) {
                        *buffer_ += dopo_;
                        fase_ = Fase::Fine;
                        return;
                    }
                    if (g_ / passo_ != passo) {
                        return;
                    }
                }
                return;
            case Fase::Fine:
                return;
        }
    }

    // Writes the next sheet row; false when nothing is left.
    bool UnaRiga() {
        if (t_ < modello_.size() && modello_[t_].numero <= r_) {
            const RigaModello& riga = modello_[t_++];
            if (riga.numero < r_) {
                // Out of order in the template: kept, not filled.
                *buffer_ += riga.intera;
                return true;
            }
            if (riga.occupataA) {
                *buffer_ += riga.intera;
                if (g_ < righe_.size()) {
                    ++g_;
                }
            } else if (g_ < righe_.size()) {
                ScriviRiga(g_++, &riga);
            } else {
                *buffer_ += riga.intera;
            }
            ++r_;
        } else if (g_ < righe_.size()) {
            ScriviRiga(g_++, nullptr);
            ++r_;
        } else if (t_ < modello_.size()) {
            r_ = modello_[t_].numero;
        } else {
            return false;
        }
        return true;
    }

    // The end of a cell's opening tag: its style, when it has one, and the closing quote.
    static void FineApertura(int stile, std::string& fine) {
        fine.clear();
        if (stile > 0) {
            fine += "\" s=\"";
            AggiungiIntero(fine, stile);
        }
        fine += '"';
    }

    void Apri(int colonna, const RigaModello* modello) {
        *buffer_ += "<c r=\""sv;
        *buffer_ += static_cast<char>('A' + colonna - 1);  // A to H
        *buffer_ += riferimentoRiga_;
        if (modello && modello->stile[colonna] >= 0) {
            FineApertura(modello->stile[colonna], fineModello_);
            *buffer_ += fineModello_;
        } else {
            *buffer_ += fineAperture_[colonna];
        }
    }

    void Testo(int colonna, const QString& testo, const RigaModello* modello) {
        if (testo.isEmpty()) {
            return;
        }
        Apri(colonna, modello);
        const char16_t primo = testo.front().unicode();
        const char16_t ultimo = testo.back().unicode();
        *buffer_ += SpazioXml(primo) || SpazioXml(ultimo)
                        ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"sv
                        : " t=\"inlineStr\"><is><t>"sv;
        AggiungiTesto(*buffer_, testo);
        *buffer_ += "</t></is></c>"sv;
    }

    void Numero(int colonna, double valore, const RigaModello* modello) {
        Apri(colonna, modello);
        *buffer_ += "><v>"sv;
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, valore);
        buffer_->append(buf, static_cast<std::size_t>(r.ptr - buf));
        *buffer_ += "</v></c>"sv;
    }

    void Importo(int colonna, double valore, const RigaModello* modello) {
        if (valore != 0) {
            Numero(colonna, valore, modello);
        }
    }

    void TestoByte(int colonna, std::string_view testo, const RigaModello* modello) {
        if (testo.empty()) {
            return;
        }
        const std::size_t prima = buffer_->size();
        Apri(colonna, modello);
        *buffer_ += SpazioXml(static_cast<char16_t>(testo.front())) ||
                            SpazioXml(static_cast<char16_t>(testo.back()))
                        ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"sv
                        : " t=\"inlineStr\"><is><t>"sv;
        if (!AggiungiByte(*buffer_, testo)) {
            buffer_->resize(prima);
            Testo(colonna, QString::fromUtf8(testo.data(), static_cast<qsizetype>(testo.size())),
                  modello);
            return;
        }
        *buffer_ += "</t></is></c>"sv;
    }

    // One grid row, from the compact row itself: its texts' bytes, its date and amounts as
    // numbers, as the grid shows them.
    void ScriviRiga(qsizetype g, const RigaModello* modello) {
        riferimentoRiga_.clear();
        AggiungiIntero(riferimentoRiga_, r_);
        if (modello) {
            *buffer_ += modello->apertura;
        } else {
            *buffer_ += "<row r=\""sv;
            *buffer_ += riferimentoRiga_;
            *buffer_ += "\">"sv;
        }
        // A date the spreadsheet cannot hold as a date (before 1900) stays as its text.
        const qint64 seriale = SerialeData(righe_.DataScadenza(g));
        if (seriale > 0) {
            Apri(1, modello);
            *buffer_ += "><v>"sv;
            AggiungiIntero(*buffer_, seriale);
            *buffer_ += "</v></c>"sv;
        } else {
            Testo(1, righe_.Cella(g, ModelloMovimenti::ColData).toString(), modello);
        }
        TestoByte(2, righe_.Byte(g, ModelloMovimenti::ColDescrizione), modello);
        TestoByte(3, righe_.Byte(g, ModelloMovimenti::ColCliFor), modello);
        TestoByte(4, righe_.Byte(g, ModelloMovimenti::ColRiferimento), modello);
        TestoByte(5, righe_.Byte(g, ModelloMovimenti::ColModalita), modello);
        Importo(6,
                ImportoMostrato(
                    righe_.Pagamento(g),
                    [&] { return righe_.Cella(g, ModelloMovimenti::ColPagamento).toString(); }),
                modello);
        Importo(7,
                ImportoMostrato(
                    righe_.Incasso(g),
                    [&] { return righe_.Cella(g, ModelloMovimenti::ColIncasso).toString(); }),
                modello);
        TestoByte(8, righe_.Byte(g, ModelloMovimenti::ColStato), modello);
        if (modello) {
            *buffer_ += modello->oltre;
        }
        *buffer_ += "</row>"sv;
    }

    const RigheMovimenti& righe_;
    const std::string prima_;
    const std::string dopo_;
    const std::vector<RigaModello> modello_;
    int stiliColonna_[ColonneScritte + 1] = {};
    std::string fineAperture_[ColonneScritte + 1];
    std::string fineModello_;
    const std::function<void(qsizetype)>& avanzamento_;
    const qsizetype passo_;

    Fase fase_ = Fase::Inizio;
    qsizetype g_ = 0;  // next grid row
    int r_ = 2;        // next sheet row
    size_t t_ = 0;     // next template row
    std::string riferimentoRiga_;
    BufferFoglio* buffer_ = nullptr;  // the piece being written

    // Shared by the two sides.
    std::mutex m_;
    std::condition_variable cambiato_;
    std::deque<std::unique_ptr<Pezzo>> pronti_;
    std::vector<std::unique_ptr<Pezzo>> liberi_;
    int pezzi_ = 0;
    bool fermo_ = false;
    bool fallito_ = false;
    std::thread lavoro_;

    // The reading side's.
    std::unique_ptr<Pezzo> corrente_;
    size_t letto_ = 0;
    bool finito_ = false;
    qsizetype riportate_ = 0;
};

zip_int64_t SorgenteFoglio(void* stato, void* dati, zip_uint64_t n, zip_source_cmd_t comando) {
    auto* righe = static_cast<RigheFoglio*>(stato);
    switch (comando) {
        case ZIP_SOURCE_OPEN:
            righe->Riparti();
            return 0;
        case ZIP_SOURCE_READ:
            return righe->Leggi(static_cast<char*>(dati), n);
        case ZIP_SOURCE_CLOSE:
            righe->Ferma();
            return 0;
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(dati);
            zip_stat_init(st);
            st->mtime = std::time(nullptr);
            st->valid |= ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&righe->errore, dati, n);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&righe->errore, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// Why a file could not be written, in the user's words.
QString Motivo(zip_error_t* errore) {
    // The system's number means something only for this kind of error, so the type is asked first.
    // Numbers without a sentence of their own fall through to the general message, which shows
    // libzip's code and then the system's.
    if (zip_error_system_type(errore) == ZIP_ET_SYS) {
        switch (zip_error_code_system(errore)) {
            case ENOSPC:
#ifdef EDQUOT  // no disk quotas on Windows
            case EDQUOT:
#endif
                return QStringLiteral("il disco è pieno");
            case EACCES:
            case EPERM:
            case EROFS:
                return QStringLiteral("la cartella non è scrivibile");
            case EISDIR:
                return QStringLiteral("c'è una cartella con lo stesso nome");
            case ENOENT:
                return QStringLiteral("la cartella non esiste più");
            case EIO:
                return QStringLiteral("errore del disco");
            default:
                break;
        }
    }
    if (zip_error_code_zip(errore) == ZIP_ER_MEMORY) {
        return QStringLiteral("memoria insufficiente");
    }
    return QStringLiteral("errore di scrittura %1/%2")
        .arg(zip_error_code_zip(errore))
        .arg(zip_error_code_system(errore));
}

// Closes an archive on every way out without writing anything: discarding drops pending changes.
// Once zip_close has succeeded the pointer must be set to null, because the archive is already
// freed.
struct Zip {
    zip_t* z = nullptr;
    ~Zip() {
        if (z != nullptr) {
            zip_discard(z);
        }
    }
};

}  // namespace

qint64 SerialeData(const QDate& data) {
    // Told by the day number alone: this runs for every row of an export.
    static const qint64 primo = QDate(1900, 1, 1).toJulianDay();
    static const qint64 ultimo = QDate(9999, 12, 31).toJulianDay();
    static const qint64 marzo1900 = QDate(1900, 3, 1).toJulianDay();
    static const qint64 base = QDate(1899, 12, 30).toJulianDay();
    const qint64 giorno = data.toJulianDay();
    if (!data.isValid() || giorno < primo || giorno > ultimo) {
        return 0;
    }
    // The spreadsheet programs count a 29 February 1900 that never was: from March 1900 on the
    // serial is the days since 30/12/1899, before it the days since 31/12/1899.
    return giorno < marzo1900 ? giorno - base - 1 : giorno - base;
}

QString PercorsoModelloXls(const QString& cartellaProgramma) {
    return QDir(cartellaProgramma).filePath(QLatin1String(NomeModelloXls));
}

QString NomeFileEsportazione(const QDate& giorno) {
    return giorno.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".xlsx");
}

// Gives a name, not a path, starting from "05.03.2024 (2).xlsx" and counting up to the first that
// does not exist. The plain name without a number is not tried. The name is not reserved, so
// another program could still take it before the export.
QString NomeFileLibero(const QString& cartella, const QDate& giorno) {
    const QDir dir(cartella);
    const QString base = giorno.toString(QStringLiteral("dd.MM.yyyy"));
    for (int n = 2;; ++n) {
        const QString nome = QStringLiteral("%1 (%2).xlsx").arg(base).arg(n);
        if (!QFileInfo::exists(dir.filePath(nome))) {
            return nome;
        }
    }
}

EsitoEsportazione EsportaMovimenti(const QString& modello, const QString& cartella,
                                   const QDate& giorno, const RigheMovimenti& righe,
                                   const std::function<void(qsizetype)>& avanzamento) {
    return EsportaMovimentiInFile(modello, QDir(cartella).filePath(NomeFileEsportazione(giorno)),
                                  righe, avanzamento);
}

// The checks run from the cheapest to the dearest, and nothing is written at the destination
// before the template has been understood. `percorso` is set in the result on failure too;
// `errore` stays empty on success.
EsitoEsportazione EsportaMovimentiInFile(const QString& modello, const QString& file,
                                         const RigheMovimenti& righe,
                                         const std::function<void(qsizetype)>& avanzamento) {
    EsitoEsportazione esito;
    esito.percorso = file;
    const QString cartella = QFileInfo(file).path();
    const QString nome = QFileInfo(file).fileName();
    // Returns a copy of the result, so each check can leave the function in a single statement.
    const auto fallita = [&](const QString& motivo) {
        esito.errore = QStringLiteral("ESPORTAZIONE NON RIUSCITA: %1").arg(motivo);
        return esito;
    };

    if (righe.size() > MovimentiFoglioMassimi) {
        const QLocale italiano(QLocale::Italian, QLocale::Italy);
        return fallita(QStringLiteral("la selezione ha %1 movimenti e un foglio ne contiene al "
                                      "massimo %2 (%3 righe, la prima per i titoli). Restringere "
                                      "la selezione, per esempio a un anno, ed esportare le parti "
                                      "una alla volta.")
                           .arg(italiano.toString(static_cast<qlonglong>(righe.size())),
                                italiano.toString(static_cast<qlonglong>(MovimentiFoglioMassimi)),
                                italiano.toString(static_cast<qlonglong>(RigheFoglioMassime))));
    }
    if (!QFileInfo(modello).isFile()) {
        return fallita(QStringLiteral("il modello \"%1\" non si trova in %2.")
                           .arg(QLatin1String(NomeModelloXls),
                                QDir::toNativeSeparators(QFileInfo(modello).path())));
    }
    int codice = 0;
    Zip sorgente;
    sorgente.z = zip_open(QFile::encodeName(modello).constData(), ZIP_RDONLY, &codice);
    // An archive that did not open gives an empty name, and the test below then stops before using
    // the null pointer. A missing sheet and a file that is no workbook thus share one message.
    const std::string foglio = sorgente.z ? TrovaFoglio(sorgente.z, NomeFoglio) : std::string();
    std::string xmlFoglio;
    pugi::xml_document doc;
    if (foglio.empty() || !LeggiParte(sorgente.z, foglio, xmlFoglio) ||
        !doc.load_buffer(
            xmlFoglio.data(), xmlFoglio.size(),
            pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single)) {
        return fallita(QStringLiteral("il modello %1 non è una cartella di lavoro con il foglio "
                                      "\"%2\".")
                           .arg(QDir::toNativeSeparators(modello), QLatin1String(NomeFoglio)));
    }

    if (!QFileInfo(cartella).isDir()) {
        return fallita(
            QStringLiteral("la cartella %1 non esiste.").arg(QDir::toNativeSeparators(cartella)));
    }
    if (QFileInfo(esito.percorso).isDir()) {
        return fallita(QStringLiteral("in %1 c'è una cartella che si chiama %2.")
                           .arg(QDir::toNativeSeparators(cartella), nome));
    }
    {
        // Found now rather than after all the rows have been written.
        QTemporaryFile prova(QDir(cartella).filePath(QStringLiteral(".tarvenna-prova-XXXXXX")));
        if (!prova.open()) {
            return fallita(QStringLiteral("la cartella %1 non è scrivibile.")
                               .arg(QDir::toNativeSeparators(cartella)));
        }
    }

    // The sheet's rows come out of the document; what surrounds them is written once, the rows
    // in between are streamed.
    pugi::xml_node foglioXml = doc.document_element();
    // The part may lack the element for the rows; it is then added, so that there is a place to
    // put them.
    pugi::xml_node dati = Figlio(foglioXml, "sheetData");
    if (!dati) {
        dati = foglioXml.append_child("sheetData");
    }
    int stili[ColonneScritte + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (pugi::xml_node col : Figlio(foglioXml, "cols").children()) {
        const int da = col.attribute("min").as_int();
        const int a = col.attribute("max").as_int();
        // A column entry can cover a range far wider than the grid, such as 1 to 16384; it is cut
        // to 1 to 8, the valid indices of `stili`.
        for (int k = std::max(da, 1); k <= std::min(a, ColonneScritte); ++k) {
            stili[k] = col.attribute("style").as_int();
        }
    }
    std::vector<RigaModello> righeModello;
    int ultimaRiga = 0;
    int ultimaColonna = ColonneScritte;
    for (pugi::xml_node r = dati.first_child(); r;) {
        // Taken before the row is removed below, after which `r` can no longer lead to its
        // sibling.
        const pugi::xml_node prossima = r.next_sibling();
        if (NomeLocale(r.name()) == "row") {
            RigaModello m;
            // The row number is optional in the format: a row without one follows the highest
            // number seen so far.
            m.numero = r.attribute("r").as_int(ultimaRiga + 1);
            ultimaRiga = std::max(ultimaRiga, m.numero);
            m.intera = Stampa(r);
            int colonna = 0;
            std::string oltre;
            for (pugi::xml_node c : r.children()) {
                if (NomeLocale(c.name()) != "c") {
                    continue;
                }
                int rigaCella = 0;
                int col = 0;
                LeggiRiferimento(c.attribute("r").value(), col, rigaCella);
                // The cell's reference is optional as well: without one, the cell stands just
                // after the previous cell.
                colonna = col > 0 ? col : colonna + 1;
                ultimaColonna = std::max(ultimaColonna, colonna);
                if (colonna == 1) {
                    m.occupataA = ContieneQualcosa(c);
                }
                if (colonna <= ColonneScritte) {
                    if (pugi::xml_attribute s = c.attribute("s")) {
                        m.stile[colonna] = s.as_int();
                    }
                } else {
                    oltre += Stampa(c);
                }
            }
            m.oltre = std::move(oltre);
            // The row's own tag, attributes and all: printed around a marker and cut there.
            pugi::xml_document copia;
            pugi::xml_node vuota = copia.append_child(r.name());
            for (pugi::xml_attribute a : r.attributes()) {
                vuota.append_attribute(a.name()) = a.value();
            }
            // The marker makes the printed row have content, so its tag is written open and not
            // self-closed; cutting at the marker leaves just the opening tag with the attributes
            // escaped.
            vuota.append_child(pugi::node_pi).set_name("tarvenna");
            const std::string tag = Stampa(vuota);
            m.apertura = tag.substr(0, tag.find("<?tarvenna"));
            righeModello.push_back(std::move(m));
            // Taken out of the document, because the generator writes the row again and it would
            // otherwise appear twice.
            dati.remove_child(r);
        }
        r = prossima;
    }
    // RigheFoglio relies on rising numbers. The stable sort keeps rows with the same number in the
    // template's order.
    std::stable_sort(
        righeModello.begin(), righeModello.end(),
        [](const RigaModello& x, const RigaModello& y) { return x.numero < y.numero; });
    // Each grid row takes one sheet row from row 2 on, also when it is dropped for a template row.
    const int ultimaScritta =
        std::max(ultimaRiga, righe.empty() ? 1 : static_cast<int>(righe.size()) + 1);
    // Updates the declared extent when the template has one. With three grid rows and nothing
    // beyond column H or row 4, it becomes "A1:H4".
    if (pugi::xml_node dimensione = Figlio(foglioXml, "dimension")) {
        std::string ref = "A1:";
        ColonnaInLettere(ultimaColonna, ref);
        AggiungiIntero(ref, ultimaScritta);
        dimensione.attribute("ref").set_value(ref.c_str());
    }
    // Marks the place of the rows. It also keeps the emptied element from being printed
    // self-closed, which would leave nowhere to insert them.
    dati.append_child(pugi::node_pi).set_name("tarvenna-righe");
    std::string intero;
    {
        ScrittoreStringa w(intero);
        // The flag stops pugixml from adding a declaration of its own; one that the template had
        // is a node of the document and is still printed.
        doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    }
    const size_t segno = intero.find("<?tarvenna-righe?>");
    // Declared before `uscita`, so it is destroyed after it: the output archive holds a pointer to
    // the generator until it is closed or discarded.
    RigheFoglio generatore(righe, intero.substr(0, segno),
                           intero.substr(segno + std::strlen("<?tarvenna-righe?>")),
                           std::move(righeModello), stili, avanzamento);

    // libzip writes the new workbook to a temporary file beside the day's file and renames it
    // over that one only when it is complete; on a failure it removes the temporary file and
    // the earlier file stays as it was.
    Zip uscita;
    uscita.z =
        zip_open(QFile::encodeName(esito.percorso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codice);
    if (uscita.z == nullptr) {
        // When opening fails there is no archive to ask for its error, just the code, so an error
        // object is built from it for Motivo.
        zip_error_t e;
        zip_error_init_with_code(&e, codice);
        const QString motivo = Motivo(&e);
        zip_error_fini(&e);
        return fallita(QStringLiteral("impossibile scrivere %1 (%2).")
                           .arg(QDir::toNativeSeparators(esito.percorso), motivo));
    }
    const zip_int64_t voci = zip_get_num_entries(sorgente.z, 0);
    bool aggiunte = true;
    for (zip_int64_t i = 0; i < voci && aggiunte; ++i) {
        const char* nome = zip_get_name(sorgente.z, static_cast<zip_uint64_t>(i), 0);
        // Without grid rows the sheet is copied like the other entries, exactly as the template
        // has it.
        const bool eFoglio = nome != nullptr && foglio == nome && !righe.empty();
        zip_source_t* s =
            eFoglio ? zip_source_function(uscita.z, SorgenteFoglio, &generatore)
                    : zip_source_zip(uscita.z, sorgente.z, static_cast<zip_uint64_t>(i), 0, 0, -1);
        const zip_int64_t indice =
            s ? zip_file_add(uscita.z, nome, s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (indice < 0) {
            // libzip takes over the source only when adding succeeds; otherwise it is still ours
            // to free. Freeing a null source does nothing.
            zip_source_free(s);
            aggiunte = false;
        } else if (eFoglio) {
            zip_set_file_compression(uscita.z, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE,
                                     LivelloCompressione);
        }
    }
    // The rows are produced inside zip_close, so the progress calls come from there and a full
    // disk shows up here. After a failure the archive still exists, which lets its error be read
    // and the destructor discard it.
    if (!aggiunte || zip_close(uscita.z) != 0) {
        const QString motivo = Motivo(zip_get_error(uscita.z));
        return fallita(QStringLiteral("impossibile scrivere %1 (%2).")
                           .arg(QDir::toNativeSeparators(esito.percorso), motivo));
    }
    // zip_close has freed the archive, and the destructor must not discard it again.
    uscita.z = nullptr;
    if (avanzamento) {
        // Brings the caller's bar to the end even when the last rows did not complete a step, or
        // when there were no rows at all.
        avanzamento(righe.size());
    }
    return esito;
}
