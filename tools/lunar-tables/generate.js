// Writes src/calendar/CNYearData.cpp: the lunar-year, Gregorian-year and solar-term tables
// for 1901 to 2050, derived day by day from the npm package lunar-javascript, which computes
// the Chinese calendar astronomically in Beijing time (new moons and solar terms as the
// Purple Mountain Observatory publishes them).
//
//   npm install --prefix /tmp/lunar-src lunar-javascript@1.7.7
//   NODE_PATH=/tmp/lunar-src/node_modules node tools/lunar-tables/generate.js > src/calendar/CNYearData.cpp
//
// The script stops with an error when the result disagrees with the rows below, which are
// quoted from the published calendar.
'use strict';

const { Solar, LunarYear } = require('lunar-javascript');
const pkgVersion = require('lunar-javascript/package.json').version;

const FIRST = 1901;
const LAST = 2050;
const TERMS = ['小寒', '大寒', '立春', '雨水', '惊蛰', '春分', '清明', '谷雨', '立夏', '小满', '芒种', '夏至',
               '小暑', '大暑', '立秋', '处暑', '白露', '秋分', '寒露', '霜降', '立冬', '小雪', '大雪', '冬至'];

function fail(message) {
    process.stderr.write('generate.js: ' + message + '\n');
    process.exit(1);
}

// Months of a lunar year in order: { month, leap, days }.
function lunarMonths(year) {
    return LunarYear.fromYear(year).getMonths()
        .filter(m => m.getYear() === year)
        .map(m => ({ month: Math.abs(m.getMonth()), leap: m.getMonth() < 0, days: m.getDayCount() }));
}

function leapMonth(year) {
    const leap = lunarMonths(year).find(m => m.leap);
    return leap ? leap.month : 0;
}

// 16-bit mask, bit 15 first, one bit per month in order (leap month right after its base month).
function lunarYearMask(year) {
    const months = lunarMonths(year);
    if (months.length !== 12 + (leapMonth(year) ? 1 : 0))
        fail(`lunar year ${year} has ${months.length} months`);
    let mask = 0;
    months.forEach((m, i) => { if (m.days === 30) mask |= 1 << (15 - i); });
    return mask;
}

// The lunar months from the one running on 1 January of a Gregorian year on, as one list.
function monthsFromNewYearsDay(year) {
    const lunar = Solar.fromYmd(year, 1, 1).getLunar();
    const all = lunarMonths(year - 1).map(m => ({ ...m, year: year - 1 }))
        .concat(lunarMonths(year).map(m => ({ ...m, year })))
        .concat(lunarMonths(year + 1).map(m => ({ ...m, year: year + 1 })));
    const start = all.findIndex(m => m.year === lunar.getYear() && m.month === Math.abs(lunar.getMonth())
                                     && m.leap === (lunar.getMonth() < 0));
    return { lunar, months: all.slice(start, start + 16) };
}

function gregorianYearRow(year) {
    const { lunar, months } = monthsFromNewYearsDay(year);
    const month = Math.abs(lunar.getMonth());
    if (month !== 11 && month !== 12)
        fail(`1 January ${year} lies in lunar month ${month}`);
    let lengths = 0;
    months.forEach((m, i) => { if (m.days === 30) lengths |= 1 << (15 - i); });
    return [(month === 12 ? 0x80 : 0) | lunar.getDay(), lengths >> 8, lengths & 0xff, leapMonth(year)];
}

function solarTermRow(year) {
    const row = [];
    for (let month = 1; month <= 12; ++month) {
        const days = [];
        const monthDays = new Date(Date.UTC(year, month, 0)).getUTCDate();
        for (let day = 1; day <= monthDays; ++day) {
            const name = Solar.fromYmd(year, month, day).getLunar().getJieQi();
            if (name) {
                if (name !== TERMS[2 * (month - 1) + days.length])
                    fail(`${year}-${month}-${day}: term ${name} out of order`);
                days.push(day);
            }
        }
        if (days.length !== 2 || days[0] >= 15 || days[1] <= 15)
            fail(`${year}-${month}: terms on days ${days}`);
        row.push(((15 - days[0]) << 4) | (days[1] - 15));
    }
    return row;
}

const masks = [];
const leaps = [];
const gregorian = [];
const terms = [];
for (let year = FIRST; year <= LAST; ++year) {
    masks.push(lunarYearMask(year));
    leaps.push(leapMonth(year));
    gregorian.push(gregorianYearRow(year));
    terms.push(solarTermRow(year));
}

const hex2 = v => '0x' + v.toString(16).toUpperCase().padStart(2, '0');
const hex4 = v => '0x' + v.toString(16).toUpperCase().padStart(4, '0');

// Rows quoted from the published calendar.
function expect(what, actual, wanted) {
    if (actual !== wanted)
        fail(`${what}: generated ${actual}, published ${wanted}`);
}
const at = year => year - FIRST;
expect('mask 1901', hex4(masks[at(1901)]), '0x4AE0');
expect('mask 1903', hex4(masks[at(1903)]), '0x5268');
expect('leap 1903', leaps[at(1903)], 5);
expect('mask 2004', hex4(masks[at(2004)]), '0x5AA8');
expect('leap 2004', leaps[at(2004)], 2);
expect('mask 2033', hex4(masks[at(2033)]), '0x4AE8');
expect('leap 2033', leaps[at(2033)], 11);
expect('Gregorian row 1901', gregorian[at(1901)].map(hex2).join(' '), '0x0B 0x52 0xBA 0x00');
expect('Gregorian row 2004', gregorian[at(2004)].map(hex2).join(' '), '0x8A 0xAD 0x55 0x02');
expect('Gregorian row 2033', gregorian[at(2033)].map(hex2).join(' '), '0x81 0xA5 0x75 0x0B');
expect('terms 2004', terms[at(2004)].map(hex2).join(' '),
       '0x96 0xB4 0xA5 0xB5 0xA6 0xA6 0x87 0x88 0x88 0x78 0x87 0x86');

const lines = [];
const out = s => lines.push(s);
const table = (rows, format, perLine) => {
    const flat = rows.flat();
    for (let i = 0; i < flat.length; i += perLine)
        out('    ' + flat.slice(i, i + perLine).map(format).join(', ') + ',');
};

out('// Generated by tools/lunar-tables/generate.js from the npm package lunar-javascript ' + pkgVersion + ',');
out('// an astronomical computation of the Chinese calendar in Beijing time. Do not edit by hand.');
out('// Layouts are described in CNYearData.h.');
out('#include "calendar/CNYearData.h"');
out('');
out('namespace tessarin::cnyeardata {');
out('');
out('const quint16 lunarMonthMasks[YearCount] = {');
for (let i = 0; i < masks.length; i += 10)
    out('    ' + masks.slice(i, i + 10).map(hex4).join(', ') + ', // ' + (FIRST + i));
out('};');
out('');
out('const quint8 lunarLeapMonths[YearCount / 2] = {');
const leapBytes = [];
for (let i = 0; i < leaps.length; i += 2)
    leapBytes.push((leaps[i] << 4) | leaps[i + 1]);
for (let i = 0; i < leapBytes.length; i += 10)
    out('    ' + leapBytes.slice(i, i + 10).map(hex2).join(', ') + ', // ' + (FIRST + 2 * i));
out('};');
out('');
out('const quint8 gregorianYears[YearCount * 4] = {');
for (let i = 0; i < gregorian.length; i += 4)
    out('    ' + gregorian.slice(i, i + 4).map(r => r.map(hex2).join(', ')).join(',  ') + ', // ' + (FIRST + i));
out('};');
out('');
out('const quint8 solarTerms[YearCount * 12] = {');
terms.forEach((row, i) => out('    ' + row.map(hex2).join(', ') + ', // ' + (FIRST + i)));
out('};');
out('');
out('} // namespace tessarin::cnyeardata');
process.stdout.write(lines.join('\n') + '\n');
