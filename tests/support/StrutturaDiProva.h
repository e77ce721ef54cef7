#pragma once

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>

#include "archive/Archivio.h"

// The archive's structure as its engine's own catalogue tells it, for the tests of the structure
// check: SQLite's schema table and pragmas on an archive file, the system catalogues on a server.

// One index: its table, its fields joined by commas, and whether it admits a value only once.
struct IndiceLetto {
    QString tabella;
    QString campi;
    bool univoco = false;
};

// The index stored under `nome` ("TabellaMovimenti_Stato"), if there is one.
inline std::optional<IndiceLetto> LeggiIndice(const QString& percorso, const QString& nome) {
    Archivio a(percorso);
    const QString sql =
        a.motore().Server()
            ? QStringLiteral(
                  "SELECT t.relname::text, ix.indisunique::int, (SELECT string_agg(c.attname, ',' "
                  "ORDER BY array_position(ix.indkey::int2[], c.attnum)) FROM pg_attribute c "
                  "WHERE c.attrelid = t.oid AND c.attnum = ANY (ix.indkey)) FROM pg_index ix "
                  "JOIN pg_class i ON i.oid = ix.indexrelid JOIN pg_class t ON t.oid = "
                  "ix.indrelid WHERE i.relname = lower(?) AND i.relnamespace = "
                  "current_schema()::regnamespace")
            : QStringLiteral(
                  "SELECT s.tbl_name, l.\"unique\", (SELECT group_concat(name) FROM "
                  "pragma_index_info(s.name)) FROM sqlite_schema s JOIN "
                  "pragma_index_list(s.tbl_name) l ON l.name = s.name WHERE s.type = 'index' AND "
                  "s.name = ?");
    QSqlQuery q = a.Esegui(sql, {nome});
    if (!q.next()) {
        return std::nullopt;
    }
    return IndiceLetto{q.value(0).toString(), q.value(2).toString(), q.value(1).toInt() != 0};
}

// Every table, field, constraint and index of the archive, one line "kind|name|definition" each
// in a fixed order; empty when the archive cannot be opened. Two archives of the same structure
// give the same lines.
inline QStringList Struttura(const QString& percorso) {
    QStringList righe;
    try {
        Archivio a(percorso);
        const QString sql =
            a.motore().Server()
                ? QStringLiteral(
                      "SELECT * FROM (SELECT 'column' AS k, table_name || '.' || column_name AS n, "
                      "concat_ws(' ', udt_name, collation_name, is_nullable, column_default, "
                      "is_identity, identity_generation) AS d FROM information_schema.columns "
                      "WHERE table_schema = current_schema() UNION ALL SELECT 'constraint', "
                      "conrelid::regclass::text || '.' || conname, pg_get_constraintdef(oid) "
                      "FROM pg_constraint WHERE connamespace = current_schema()::regnamespace "
                      "UNION ALL SELECT 'index', indexname, indexdef FROM pg_indexes WHERE "
                      "schemaname = current_schema()) s ORDER BY k, n COLLATE \"C\"")
                : QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY name");
        QSqlQuery q = a.Esegui(sql);
        while (q.next()) {
            righe << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() +
                         QLatin1Char('|') + q.value(2).toString();
        }
    } catch (const EccezioneDB&) {
        righe.clear();
    }
    return righe;
}
