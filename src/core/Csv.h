#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Semicolon-separated files as the Italian spreadsheet programs write and read them: fields
// between double quotes when they hold a semicolon, a quote or a line end (a quote inside doubled),
// records ended by CR LF, UTF-8 with a byte order mark so that the program opening it knows the
// encoding.
namespace csv {

inline constexpr char Separatore = ';';
inline const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// One field as it goes into the file.
QByteArray Campo(const QString& testo);
// A whole record, with its CR LF.
QByteArray Record(const QStringList& campi);

// A text a spreadsheet program would take for a formula (it starts with =, +, -, @, or a tab or
// carriage return before one) is written with an apostrophe in front, which those programs show
// as text and never compute.
QString Neutralizza(const QString& testo);
// What an exported text held before Neutralizza: the apostrophe in front of a formula sign goes.
QString Ripristina(const QString& testo);
// Whether a text read from a file would be taken for a formula.
bool SembraFormula(const QString& testo);

// Reads records one by one from the file's bytes.
class Lettore {
  public:
    // `massimoRecord`: the longest record, in bytes, that is read; a longer one is an error, so
    // a file that is not a table (or one quote left open) never fills the memory.
    explicit Lettore(QByteArray dati, qsizetype massimoRecord = 64 * 1024);

    // The next record's fields; false at the end of the file or on an error that ends the
    // reading (see Errore()). `linea` receives the line the record starts on (1 is the first);
    // `erroreRecord` why this one record cannot be read (then `campi` is empty), the reading
    // going on with the next.
    bool Prossimo(QStringList& campi, int& linea, QString& erroreRecord);
    // Empty when the reading went well.
    const QString& Errore() const { return errore_; }
    int LineaErrore() const { return lineaErrore_; }

  private:
    QByteArray dati_;
    qsizetype pos_ = 0;
    qsizetype massimo_;
    int linea_ = 1;
    QString errore_;
    int lineaErrore_ = 0;
};

}  // namespace csv
