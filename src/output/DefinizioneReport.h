#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <Qt>

struct DefinizioneTabella;

// A report definition file ("stampa.rpt"): the layout of a printout, in an XML format of the
// program's own that a user may edit. Lengths are millimetres, type sizes points. Every element
// and attribute:
//
//   <report tabella="TabellaMovimenti">            the archive table the report reads
//     <pagina formato="A4" orientamento="verticale|orizzontale"
//             alto="10" basso="10" sinistro="12" destro="12"/>      size and margins
//     <carattere famiglia="Liberation Sans" punti="8.5"/>           the type of the rows
//     <intestazione titolo="SCADENZARIO" punti-titolo="14">
//       <azienda parametro="VisualizzaLogoIntestazione" logo-altezza="16"/>
//           the company's header and logo, shown when the parameter is 1
//       <filtro etichetta="Dal" parametro="Dadata"/>                 one piece of the filter
//     </intestazione>                                               line, left out when empty
//     <colonne>
//       <colonna campo="DataScadenza" titolo="Scadenza" larghezza="20"
//                allineamento="sinistra|centro|destra" formato="testo|data|importo|numero"/>
//     </colonne>
//     <totali>                                                      on the last page
//       <totale tipo="conteggio" etichetta="Numero movimenti"/>
//       <totale tipo="somma" campo="Pagamento" etichetta="Totale pagamenti"/>
//       <totale tipo="saldo" piu="Incasso" meno="Pagamento" etichetta="Saldo"
//               parametro="VisualizzaSaldo"/>                       shown when the parameter is 1
//     </totali>
//     <piede sinistra="Stampato il {data}" destra="Pagina {pagina} di {pagine}"/>
//   </report>
//
// The heading (company, title, filter line, column titles) is repeated on every page, the foot
// at the bottom of every page. Columns must fit between the margins.

enum class FormatoColonna { Testo, Data, Importo, Numero };

struct ColonnaReport {
    QString campo;  // the schema's own spelling
    QString titolo;
    double larghezza = 0;  // mm
    Qt::Alignment allineamento = Qt::AlignLeft;
    FormatoColonna formato = FormatoColonna::Testo;
};

struct FiltroIntestazione {
    QString etichetta;
    QString parametro;
};

struct TotaleReport {
    enum class Tipo { Conteggio, Somma, Saldo };
    Tipo tipo = Tipo::Conteggio;
    QString etichetta;
    QString campo;      // Somma: the field summed; Saldo: the field added
    QString meno;       // Saldo: the field taken away
    QString parametro;  // when set, shown only while that parameter is 1
};

struct DefinizioneReport {
    const DefinizioneTabella* tabella = nullptr;  // set once the file has been read
    QPageSize formato = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientamento = QPageLayout::Portrait;
    QMarginsF margini{12, 10, 12, 10};  // mm: left, top, right, bottom
    QString famiglia = QStringLiteral("Liberation Sans");
    double punti = 8.5;
    QString titolo;
    double puntiTitolo = 13;
    QString parametroAzienda;  // empty: no company block
    double altezzaLogo = 16;   // mm
    QList<FiltroIntestazione> filtri;
    QList<ColonnaReport> colonne;
    QList<TotaleReport> totali;
    QString piedeSinistra;
    QString piedeDestra;

    QPageLayout Impaginazione() const;
};

// Reads and checks the file. On a fault gives false and, in `errore`, a sentence for the user
// naming the file, the line and what is wrong ("... riga 14: valore non valido per l'attributo
// "larghezza": ...").
bool LeggiDefinizioneReport(const QString& percorso, DefinizioneReport& definizione,
                            QString& errore);
