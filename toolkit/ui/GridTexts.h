/*
 * Portuguese texts kept as UTF-8 C strings; the table model turns kChecked and kUnchecked into a
 * check-box cell's filter text with QString::fromUtf8.
 */
#pragma once
// The texts the grid shows of its own (menus, filter pop-up, column list), kept in one place.
namespace ui::texts {

inline constexpr const char* kBlankValue = "(Vazios)";
// A check-box column's filter values are these exact texts, so changing them changes what its
// filter compares against.
inline constexpr const char* kChecked = "Marcado";
inline constexpr const char* kUnchecked = "Não marcado";
inline constexpr const char* kSearch = "Procurar...";
inline constexpr const char* kFilterOk = "OK";
inline constexpr const char* kFilterClear = "Limpar";
inline constexpr const char* kFilterAll = "(Todos)";
inline constexpr const char* kFilterOnly = "Só este valor";
inline constexpr const char* kSortAscending = "Ordenar ascendente";
inline constexpr const char* kSortDescending = "Ordenar descendente";
inline constexpr const char* kSortClear = "Remover ordenação";
inline constexpr const char* kGroupBy = "Agrupar por esta coluna";
inline constexpr const char* kUngroup = "Remover agrupamento";
inline constexpr const char* kFilter = "Filtrar...";
inline constexpr const char* kClearFilter = "Limpar filtro";
inline constexpr const char* kFilterInForce = "Filtro:";
inline constexpr const char* kFilterContainsText = "contém";
inline constexpr const char* kFilterValueCount = "%1 valores";
inline constexpr const char* kGroupedBy = "Agrupado por";
inline constexpr const char* kColumns = "Colunas...";

}  // namespace ui::texts
