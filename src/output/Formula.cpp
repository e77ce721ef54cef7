/*
 * Turns a filter formula typed by the user into an SQL condition with bound parameters, and a sort
 * field into an ORDER BY clause. Analizza cuts the text into tokens, has Lettore build a tree
 * whose nodes carry the kind of value they give, and keeps that tree only when the whole is a
 * condition. Sql then walks the tree, writing column names from the schema and a "?" for each
 * literal. A fault at any depth is thrown as Fallimento and comes back from Analizza as an
 * ErroreFormula with its position. Sort fields skip tokens and tree, sharing only the field
 * lookup.
 */
#include "output/Formula.h"

#include <QDate>
#include <vector>

#include "archive/Schema.h"
#include "core/DateImporti.h"

// posizione counts from 0 and the user reads from 1: a fault at index 4 is shown as "carattere 5".
QString ErroreFormula::Testo() const {
    if (ok()) {
        return {};
    }
    return QStringLiteral("carattere %1: %2").arg(posizione + 1).arg(messaggio);
}

namespace {

// The kind a value has when compared. Text and date are distinct, so a date field against a bare
// '2026-12-17' is refused; the text has to pass through datevalue first.
enum class Genere { Numero, Testo, Data, Logico };

// With its article, as the messages name it: "una data", "un numero".
QString NomeGenere(Genere g) {
    switch (g) {
        case Genere::Numero:
            return QStringLiteral("un numero");
        case Genere::Testo:
            return QStringLiteral("un testo");
        case Genere::Data:
            return QStringLiteral("una data");
        case Genere::Logico:
            return QStringLiteral("una condizione");
    }
    return {};
}

// The words and, or, not and the function names all arrive as Nome; Lettore tells them apart by
// where they stand.
enum class TipoToken { Fine, Campo, Numero, Testo, Nome, Operatore, Aperta, Chiusa, Virgola, Meno };

struct Token {
    TipoToken tipo = TipoToken::Fine;
    QString testo;  // the field's "Table.field", the text's value, the name, the operator
    double numero = 0;
    // Index in the formula as typed, from 0, so that a message can point at the token.
    int posizione = 0;
};

// Thrown inside the reader, caught at its edge: a fault stops the whole reading.
struct Fallimento {
    ErroreFormula errore;
};

// Being noreturn, it may end a function that returns a value, as GenereCampo and Valore do, with
// no return after it.
[[noreturn]] void Fallisci(int posizione, const QString& messaggio) {
    throw Fallimento{{posizione, messaggio}};
}

// Cuts the formula from left to right, dropping the white space between tokens. The list always
// ends with a Fine token placed at the text's length, which Lettore needs in order to look at the
// current token without checking bounds.
std::vector<Token> Tokenizza(const QString& s) {
    std::vector<Token> token;
    int i = 0;
    const int n = static_cast<int>(s.size());
    while (i < n) {
        const QChar ch = s.at(i);
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.posizione = i;
        if (ch == QLatin1Char('{')) {
            // The field runs to the first "}", so a name cannot hold one. Blanks just inside the
            // braces are trimmed.
            const int fine = static_cast<int>(s.indexOf(QLatin1Char('}'), i + 1));
            if (fine < 0) {
                Fallisci(i, QStringLiteral("campo non chiuso: manca \"}\""));
            }
            t.tipo = TipoToken::Campo;
            t.testo = s.mid(i + 1, fine - i - 1).trimmed();
            i = fine + 1;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // The delimiter doubled stands for itself; anything else up to the next one is text.
            t.tipo = TipoToken::Testo;
            // With single quotes, 'l''anno' gives l'anno and '' gives an empty text. Three quotes
            // alone are an error: the second and third make one literal quote and nothing closes
            // the text. The other sort of quote needs no doubling.
            int j = i + 1;
            bool chiuso = false;
            while (j < n) {
                if (s.at(j) == ch) {
                    if (j + 1 < n && s.at(j + 1) == ch) {
                        t.testo += ch;
                        j += 2;
                        continue;
                    }
                    chiuso = true;
                    break;
                }
                t.testo += s.at(j++);
            }
            if (!chiuso) {
                Fallisci(i, QStringLiteral("testo non chiuso: manca %1").arg(ch));
            }
            i = j + 1;
        } else if (ch.isDigit()) {
            int j = i;
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.'))) {
                ++j;
            }
            bool ok = false;
            t.tipo = TipoToken::Numero;
            t.testo = s.mid(i, j - i);
            t.numero = t.testo.toDouble(&ok);
            if (!ok) {
                Fallisci(i, QStringLiteral("numero non valido: %1").arg(t.testo));
            }
            i = j;
        } else if (ch.isLetter() || ch == QLatin1Char('_')) {
            int j = i;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_'))) {
                ++j;
            }
            t.tipo = TipoToken::Nome;
            t.testo = s.mid(i, j - i);
            i = j;
        } else if (ch == QLatin1Char('=')) {
            t.tipo = TipoToken::Operatore;
            t.testo = QStringLiteral("=");
            ++i;
        } else if (ch == QLatin1Char('<') || ch == QLatin1Char('>')) {
            t.tipo = TipoToken::Operatore;
            t.testo = ch;
            ++i;
            // Joins the two-character operators <=, >= and <>. Only these, "=", "<" and ">" can
            // become an operator's text, which matters because Traduci copies that text into the
            // SQL.
            if (i < n && (s.at(i) == QLatin1Char('=') ||
                          (ch == QLatin1Char('<') && s.at(i) == QLatin1Char('>')))) {
                t.testo += s.at(i++);
            }
        } else if (ch == QLatin1Char('(')) {
            t.tipo = TipoToken::Aperta;
            ++i;
        } else if (ch == QLatin1Char(')')) {
            t.tipo = TipoToken::Chiusa;
            ++i;
        } else if (ch == QLatin1Char(',')) {
            t.tipo = TipoToken::Virgola;
            ++i;
        } else if (ch == QLatin1Char('-')) {
            // The sign stays a token of its own and Valore joins it to the number after it. There
            // is no subtraction: in 5-3 the reading stops at the minus as unexpected text.
            t.tipo = TipoToken::Meno;
            ++i;
        } else {
            Fallisci(i, QStringLiteral("carattere non ammesso: %1").arg(ch));
        }
        token.push_back(t);
    }
    Token fine;
    fine.posizione = n;
    token.push_back(fine);
    return token;
}

// The schema's own spelling of a field named {Table.field} in any letter case.
const DefinizioneCampo* TrovaCampo(const QString& riferimento, const DefinizioneTabella& tabella) {
    // Splits at the first dot. The table part must name the one table given, so a field of another
    // table counts as unknown. The pointer returned points into tabella and lasts no longer than
    // it.
    const qsizetype punto = riferimento.indexOf(QLatin1Char('.'));
    if (punto < 0) {
        return nullptr;
    }
    const QString nomeTabella = riferimento.left(punto).trimmed();
    const QString nomeCampo = riferimento.mid(punto + 1).trimmed();
    if (nomeTabella.compare(QLatin1String(tabella.nome), Qt::CaseInsensitive) != 0) {
        return nullptr;
    }
    for (const DefinizioneCampo& campo : tabella.campi) {
        if (nomeCampo.compare(QLatin1String(campo.nome), Qt::CaseInsensitive) == 0) {
            return &campo;
        }
    }
    return nullptr;
}

// Counters, integers and doubles are all one kind and so compare with each other. A binary field
// leaves the switch and is refused, at the position of its token.
Genere GenereCampo(const DefinizioneCampo& campo, int posizione) {
    switch (campo.tipo) {
        case TipoCampo::Contatore:
        case TipoCampo::Lungo:
        case TipoCampo::Doppio:
            return Genere::Numero;
        case TipoCampo::Data:
            return Genere::Data;
        case TipoCampo::Testo:
        case TipoCampo::Memo:
            return Genere::Testo;
        case TipoCampo::Binario:
            break;
    }
    Fallisci(posizione, QStringLiteral("il campo %1 non si può confrontare").arg(campo.nome));
}

}  // namespace

// One node of the checked tree.
struct NodoFormula {
    enum class Tipo { Campo, Numero, Testo, Data, Anno, Confronto, E, O, Non };
    // tipo and genere have no default value; nodes are made through Foglia, which sets both.
    Tipo tipo;
    Genere genere;
    QString testo;  // the field's column, the text, the ISO date, the comparison's operator
    double numero = 0;
    // Leaves have no children, Non and Anno only the left one, Confronto, E and O both. Traduci
    // follows these pointers without testing them, so a new node type must keep to this.
    std::unique_ptr<NodoFormula> sinistro;
    std::unique_ptr<NodoFormula> destro;
};

namespace {

using Nodo = std::unique_ptr<NodoFormula>;

Nodo Foglia(NodoFormula::Tipo tipo, Genere genere, QString testo = {}, double numero = 0) {
    auto n = std::make_unique<NodoFormula>();
    n->tipo = tipo;
    n->genere = genere;
    n->testo = std::move(testo);
    n->numero = numero;
    return n;
}

// Takes ownership of the children; destro stays null for the nodes with a single operand.
Nodo Ramo(NodoFormula::Tipo tipo, Genere genere, Nodo sinistro, Nodo destro = {},
          QString testo = {}) {
    Nodo n = Foglia(tipo, genere, std::move(testo));
    n->sinistro = std::move(sinistro);
    n->destro = std::move(destro);
    return n;
}

// Recursive descent, from the weakest operator to the strongest:
//   o        := e ("or" e)*
//   e        := non ("and" non)*
//   non      := "not" non | confronto
//   confronto:= valore [op valore]
//   valore   := campo | numero | "-" numero | testo | funzione "(" argomenti ")" | "(" o ")"
class Lettore {
  public:
    Lettore(std::vector<Token> token, const DefinizioneTabella& tabella)
        : token_(std::move(token)), tabella_(tabella) {}

    // The grammar stops at the first token it cannot use, so anything before Fine is leftover
    // text. A chained a = b = c ends here at the second "=", since a comparison takes one
    // operator.
    Nodo Formula() {
        Nodo n = O();
        if (Corrente().tipo != TipoToken::Fine) {
            Fallisci(Corrente().posizione, QStringLiteral("testo inatteso dopo la fine della "
                                                          "condizione"));
        }
        return n;
    }

  private:
    const Token& Corrente() const { return token_[pos_]; }
    // May step past the Fine token only where a throw follows: Valore and its minus case both
    // refuse Fine. The other callers check the token's type first, so Corrente never reads beyond
    // the list.
    const Token& Prendi() { return token_[pos_++]; }
    // Looks at Nome tokens only, so a quoted 'or' stays a text.
    bool Parola(const char* parola) const {
        return Corrente().tipo == TipoToken::Nome &&
               Corrente().testo.compare(QLatin1String(parola), Qt::CaseInsensitive) == 0;
    }

    // Called once the operator has been seen: a lone value passes through O, E and Non unchecked,
    // which lets the same methods read parentheses and function arguments that are not conditions.
    void Condizione(const Nodo& n, int posizione, const char* parola) {
        if (n->genere != Genere::Logico) {
            Fallisci(posizione, QStringLiteral("\"%1\" vuole una condizione, non %2")
                                    .arg(QLatin1String(parola), NomeGenere(n->genere)));
        }
    }

    // Builds to the left: a or b or c becomes ((a or b) or c). Each operand is read by E, so a or
    // b and c becomes (a or (b and c)).
    Nodo O() {
        const int inizio = Corrente().posizione;
        Nodo n = E();
        while (Parola("or")) {
            const int pos = Prendi().posizione;
            Condizione(n, inizio, "or");
            Nodo destro = E();
            // A fault on the right is placed just after the word: pos + 2 skips "or", as pos + 3
            // skips "and" in E.
            Condizione(destro, pos + 2, "or");
            n = Ramo(NodoFormula::Tipo::O, Genere::Logico, std::move(n), std::move(destro));
        }
        return n;
    }

    Nodo E() {
        const int inizio = Corrente().posizione;
        Nodo n = Non();
        while (Parola("and")) {
            const int pos = Prendi().posizione;
            Condizione(n, inizio, "and");
            Nodo destro = Non();
            Condizione(destro, pos + 3, "and");
            n = Ramo(NodoFormula::Tipo::E, Genere::Logico, std::move(n), std::move(destro));
        }
        return n;
    }

    // Calls itself, so "not not x" is accepted, and otherwise reads a whole comparison: not {T.a}
    // = 1 negates the comparison, not the field.
    Nodo Non() {
        if (Parola("not")) {
            const int pos = Prendi().posizione;
            Nodo n = Non();
            Condizione(n, pos, "not");
            return Ramo(NodoFormula::Tipo::Non, Genere::Logico, std::move(n));
        }
        return Confronto();
    }

    Nodo Confronto() {
        Nodo sinistro = Valore();
        if (Corrente().tipo != TipoToken::Operatore) {
            return sinistro;
        }
        const Token op = Prendi();
        Nodo destro = Valore();
        // Kinds are checked here, while the operator's position is at hand, so Traduci can look at
        // the left side alone to know whether both are texts.
        if (sinistro->genere != destro->genere) {
            Fallisci(op.posizione,
                     QStringLiteral("confronto fra %1 e %2")
                         .arg(NomeGenere(sinistro->genere), NomeGenere(destro->genere)));
        }
        if (sinistro->genere == Genere::Logico) {
            Fallisci(op.posizione, QStringLiteral("due condizioni non si confrontano"));
        }
        return Ramo(NodoFormula::Tipo::Confronto, Genere::Logico, std::move(sinistro),
                    std::move(destro), op.testo);
    }

    Nodo Valore() {
        const Token t = Prendi();
        switch (t.tipo) {
            case TipoToken::Campo: {
                const DefinizioneCampo* campo = TrovaCampo(t.testo, tabella_);
                if (campo == nullptr) {
                    Fallisci(t.posizione, QStringLiteral("campo sconosciuto: {%1}").arg(t.testo));
                }
                // Keeps the schema's spelling of the column instead of the user's; this is the
                // string that goes into the SQL.
                return Foglia(NodoFormula::Tipo::Campo, GenereCampo(*campo, t.posizione),
                              QLatin1String(campo->nome));
            }
            case TipoToken::Numero:
                return Foglia(NodoFormula::Tipo::Numero, Genere::Numero, {}, t.numero);
            case TipoToken::Meno: {
                const Token numero = Prendi();
                if (numero.tipo != TipoToken::Numero) {
                    Fallisci(numero.posizione, QStringLiteral("dopo \"-\" ci vuole un numero"));
                }
                return Foglia(NodoFormula::Tipo::Numero, Genere::Numero, {}, -numero.numero);
            }
            case TipoToken::Testo:
                return Foglia(NodoFormula::Tipo::Testo, Genere::Testo, t.testo);
            // Parentheses leave no node: the inner one is returned with its own kind, so a
            // bracketed value can still be compared. Grouping survives in the shape of the tree.
            case TipoToken::Aperta: {
                Nodo n = O();
                Chiudi(t.posizione);
                return n;
            }
            case TipoToken::Nome:
                return Funzione(t);
            case TipoToken::Fine:
                Fallisci(t.posizione, QStringLiteral("la formula finisce dove ci vuole un valore"));
            default:
                Fallisci(t.posizione, QStringLiteral("ci vuole un valore"));
        }
    }

    // Takes the position of the opening parenthesis so that the message can name it, while the
    // fault itself is placed where the closing one was expected.
    void Chiudi(int aperta) {
        if (Corrente().tipo != TipoToken::Chiusa) {
            Fallisci(
                Corrente().posizione,
                QStringLiteral("manca \")\" per la parentesi al carattere %1").arg(aperta + 1));
        }
        Prendi();
    }

    // Valore has already taken the name. Any name standing where a value is due ends up here, so a
    // misplaced "or" is reported as an unknown function.
    Nodo Funzione(const Token& nome) {
        const bool datevalue =
            nome.testo.compare(QLatin1String("datevalue"), Qt::CaseInsensitive) == 0;
        const bool year = nome.testo.compare(QLatin1String("year"), Qt::CaseInsensitive) == 0;
        if (!datevalue && !year) {
            Fallisci(nome.posizione, QStringLiteral("funzione sconosciuta: %1").arg(nome.testo));
        }
        if (Corrente().tipo != TipoToken::Aperta) {
            Fallisci(Corrente().posizione,
                     QStringLiteral("dopo %1 ci vuole \"(\"").arg(nome.testo));
        }
        const int aperta = Prendi().posizione;
        const int inizio = Corrente().posizione;
        // The argument is read as a full expression and judged afterwards, so
        // year(datevalue('...')) works as well as year of a date field.
        Nodo argomento = O();
        Chiudi(aperta);
        if (datevalue) {
            // Only a written date: a date taken from a field is already one.
            if (argomento->tipo != NodoFormula::Tipo::Testo) {
                Fallisci(inizio, QStringLiteral("datevalue vuole una data scritta fra apici"));
            }
            const QDate data = LeggiData(argomento->testo);
            if (!data.isValid()) {
                Fallisci(inizio, QStringLiteral("data non valida: '%1'").arg(argomento->testo));
            }
            // Rewritten in ISO form however it was typed, to match the stored dates that it will
            // be compared with as a string.
            return Foglia(NodoFormula::Tipo::Data, Genere::Data, data.toString(Qt::ISODate));
        }
        if (argomento->genere != Genere::Data) {
            Fallisci(
                inizio,
                QStringLiteral("year vuole una data, non %1").arg(NomeGenere(argomento->genere)));
        }
        return Ramo(NodoFormula::Tipo::Anno, Genere::Numero, std::move(argomento));
    }

    std::vector<Token> token_;
    const DefinizioneTabella& tabella_;
    std::size_t pos_ = 0;
};

// Appends to c.sql and c.parametri in one left-to-right walk. The left side must be written before
// the right, because each "?" is matched to its parameter by order alone.
void Traduci(const NodoFormula& n, CondizioneSql& c) {
    using T = NodoFormula::Tipo;
    switch (n.tipo) {
        case T::Campo:
            // The schema's own name, never the text of the formula.
            c.sql += n.testo;
            return;
        case T::Numero:
            c.sql += QLatin1Char('?');
            // A whole number is bound as an integer and others as a double: 2026 goes in as
            // qint64, 12.5 as it is.
            if (n.numero == static_cast<double>(static_cast<qint64>(n.numero))) {
                c.parametri << static_cast<qint64>(n.numero);
            } else {
                c.parametri << n.numero;
            }
            return;
        case T::Testo:
        case T::Data:
            // Dates are stored as 'YYYY-MM-DD', which compares as the dates do.
            c.sql += QLatin1Char('?');
            c.parametri << n.testo;
            return;
        case T::Anno:
            // The year is the first four characters of the ISO date: '2026-12-17' gives 2026. It
            // is cast to an integer because Lettore treats it as a number, so year({T.d}) = 2026
            // becomes (CAST(substr(d, 1, 4) AS INTEGER) = ?).
            c.sql += QLatin1String("CAST(substr(");
            Traduci(*n.sinistro, c);
            c.sql += QLatin1String(", 1, 4) AS INTEGER)");
            return;
        case T::Confronto: {
            // Texts compare without regard to letter case (ASCII folding, as the archive's text
            // columns do), the same on either engine and for two literal texts too.
            const bool testi = n.sinistro->genere == Genere::Testo;
            // Both sides are folded, so {T.a} = 'Abc' becomes (lower(a) = lower(?)). The outer
            // parentheses keep the tree's grouping whatever precedence SQL gives the operators
            // around it.
            c.sql += testi ? QLatin1String("(lower(") : QLatin1String("(");
            Traduci(*n.sinistro, c);
            c.sql += (testi ? QLatin1String(") ") : QLatin1String(" ")) + n.testo +
                     (testi ? QLatin1String(" lower(") : QLatin1String(" "));
            Traduci(*n.destro, c);
            c.sql += testi ? QLatin1String("))") : QLatin1String(")");
            return;
        }
        case T::E:
        case T::O:
            c.sql += QLatin1Char('(');
            Traduci(*n.sinistro, c);
            c.sql += n.tipo == T::E ? QLatin1String(" AND ") : QLatin1String(" OR ");
            Traduci(*n.destro, c);
            c.sql += QLatin1Char(')');
            return;
        case T::Non:
            c.sql += QLatin1String("(NOT ");
            Traduci(*n.sinistro, c);
            c.sql += QLatin1Char(')');
            return;
    }
}

}  // namespace

// These are defaulted here, where NodoFormula is a complete type: destroying the owned tree needs
// its full definition.
Formula::Formula() = default;
Formula::~Formula() = default;
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

ErroreFormula Formula::Analizza(const QString& testo, const DefinizioneTabella& tabella) {
    // The earlier tree goes first, so after an error none is left and Sql() gives the condition
    // that admits every row. Callers must look at the returned error before using Sql(). A blank
    // formula is no error and gives that same condition.
    radice_.reset();
    if (testo.trimmed().isEmpty()) {
        return {};
    }
    try {
        Lettore lettore(Tokenizza(testo), tabella);
        Nodo radice = lettore.Formula();
        // A formula such as {T.a} alone reads without fault but is no condition. The fault
        // concerns the whole text, hence position 0.
        if (radice->genere != Genere::Logico) {
            Fallisci(0, QStringLiteral("la formula deve essere una condizione, non %1")
                            .arg(NomeGenere(radice->genere)));
        }
        radice_ = std::move(radice);
    } catch (const Fallimento& f) {
        return f.errore;
    }
    return {};
}

CondizioneSql Formula::Sql() const {
    CondizioneSql c;
    if (!radice_) {
        // An always true condition, so the result can follow WHERE even when there is no formula.
        c.sql = QStringLiteral("1 = 1");
        return c;
    }
    Traduci(*radice_, c);
    return c;
}

ErroreFormula OrdinamentoSql(const QString& campo, const DefinizioneTabella& tabella,
                             QString& orderBy) {
    // Cleared before any check, so on error the caller gets an empty clause.
    orderBy.clear();
    QString s = campo.trimmed();
    int scarto = 0;
    // Counts the leading blanks of the untrimmed text, so that the error position refers to what
    // the user typed and not to the trimmed copy.
    while (scarto < campo.size() && campo.at(scarto).isSpace()) {
        ++scarto;
    }
    bool discendente = false;
    // The sign is optional here: without one the order is ascending.
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        discendente = s.startsWith(QLatin1Char('-'));
        s = s.mid(1).trimmed();
    }
    if (!s.startsWith(QLatin1Char('{')) || !s.endsWith(QLatin1Char('}'))) {
        return {scarto, QStringLiteral("il campo di ordinamento va scritto come +{Tabella.campo} "
                                       "o -{Tabella.campo}")};
    }
    const QString riferimento = s.mid(1, s.size() - 2).trimmed();
    const DefinizioneCampo* trovato = TrovaCampo(riferimento, tabella);
    if (trovato == nullptr) {
        return {scarto, QStringLiteral("campo sconosciuto: {%1}").arg(riferimento)};
    }
    const QString verso = discendente ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // The table's first field breaks ties, in the same direction, so rows with equal values keep a
    // definite order when that field is unique. front() is valid because a field was found above,
    // so the list is not empty.
    const QString chiave = QLatin1String(tabella.campi.front().nome);
    orderBy = QStringLiteral(" ORDER BY ") + QLatin1String(trovato->nome) + verso;
    // Left out when the sort field is that first field already, which would otherwise be named
    // twice. For another field, -{T.a} gives " ORDER BY a DESC, " followed by the first field and
    // " DESC".
    if (chiave.compare(QLatin1String(trovato->nome), Qt::CaseInsensitive) != 0) {
        orderBy += QStringLiteral(", ") + chiave + verso;
    }
    return {};
}
