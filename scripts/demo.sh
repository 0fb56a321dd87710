#!/usr/bin/env bash
# Runs ibtool on a demo infobase in a temporary directory: creates it, fills a table of goods
# (Russian and English names) and a few hundred sales, then shows the references a keyed INSERT
# made, a join, a GROUP BY with exact sums (as engine SQL and as query text), the infobase's info, a
# dump and a restore.
# Usage: scripts/demo.sh [BIN_DIR]
set -euo pipefail
bin=${1:-"$(dirname "$0")/../build/release/bin"}
ibtool="$bin/ibtool"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT
run() { echo; echo "\$ ibtool $*"; "$ibtool" "$@"; }

run create "$work/demo" --locale ru_RU
run sql "$work/demo" 'CREATE TABLE Goods (FIELD ID REF SELF, FIELD Code NUMERIC(5,0), FIELD Name STRING(40) VARYING);
CREATE TABLE Sales (FIELD ID REF SELF, FIELD GoodsCode NUMERIC(5,0), FIELD Qty NUMERIC(15,3), FIELD Amount NUMERIC(15,2))'

names=("Яблоко" "Груша" "Слива" "Молоко" "Хлеб" "Сыр" "Apple" "Pear" "Plum" "Milk" "Bread" "Cheese")
batch=""
for i in "${!names[@]}"; do
  batch+="INSERT INTO Goods (Code, Name) VALUES ($((i + 1)), \"${names[$i]}\");"$'\n'
done
for n in $(seq 1 300); do
  code=$(( (n * 7) % ${#names[@]} + 1 ))
  qty="$(( n % 5 + 1 )).$(( n % 10 ))00"
  amount="$(( n % 97 + 1 )).$(( n % 100 / 10 ))$(( n % 10 ))"
  batch+="INSERT INTO Sales (GoodsCode, Qty, Amount) VALUES ($code, $qty, $amount);"$'\n'
done
echo; echo "\$ ibtool sql $work/demo -f fill.sql   (${#names[@]} goods, 300 sales)"
printf '%s' "$batch" > "$work/fill.sql"
echo "$("$ibtool" sql "$work/demo" -f "$work/fill.sql" | grep -cE '^[0-9]+:[0-9A-F]{32}$') rows inserted"
run sql "$work/demo" 'INSERT INTO Goods (Code, Name) VALUES ((13, "Tea"), (14, "Coffee"))'

run sql "$work/demo" 'SELECT G.Name AS Goods, COUNT(*) AS Sales, SUM(S.Qty) AS Qty, SUM(S.Amount) AS Amount
FROM Sales S INNER JOIN Goods G ON S.GoodsCode = G.Code
GROUP BY G.Name ORDER BY G.Name'
# The same GROUP BY as query text: the infobase's own tables are the query's sources.
run query "$work/demo" 'SELECT G.Name AS Goods, COUNT(*) AS Sales, SUM(S.Qty) AS Qty, SUM(S.Amount) AS Amount
FROM Sales AS S INNER JOIN Goods AS G ON S.GoodsCode = G.Code
GROUP BY G.Name ORDER BY Goods'
run query "$work/demo" 'ВЫБРАТЬ Т.Name КАК Товар, СУММА(П.Amount) КАК Сумма
ИЗ Sales КАК П ВНУТРЕННЕЕ СОЕДИНЕНИЕ Goods КАК Т ПО П.GoodsCode = Т.Code
ГДЕ П.Amount > &Мин СГРУППИРОВАТЬ ПО Т.Name УПОРЯДОЧИТЬ ПО Товар' --param 'Мин=50'
run sql "$work/demo" 'SELECT COUNT(*) AS Sales, SUM(S.Amount) AS Total FROM Sales S'
run --format csv sql "$work/demo" 'SELECT G.Code AS Code, G.Name AS Name FROM Goods G WHERE G.Code <= 3 ORDER BY G.Code'
run info "$work/demo"
run dump "$work/demo" "$work/demo.dt"
run restore "$work/copy" "$work/demo.dt"
run --format json sql "$work/copy" 'SELECT COUNT(*) AS Sales, SUM(S.Amount) AS Total FROM Sales S'
