// Writes the receipts that two open ESC/POS encoders make, for the virtual
// printer's tests. Run by hand when the pinned versions change:
//   cp package.json package-lock.json generate.mjs /tmp/escgen/
//   cd /tmp/escgen && npm ci && node generate.mjs /path/to/tests/data/escpos
// It only builds bytes; it never talks to a printer.
import {createRequire} from 'node:module';
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';
import CodepageEncoder from '@point-of-sale/codepage-encoder';
import ImageData from '@canvas/image-data';
import receiptline from 'receiptline';

const require = createRequire(import.meta.url);
const {printer: ThermalPrinter, types: PrinterTypes} = require('node-thermal-printer');
const {PNG} = require('pngjs');

const out = process.argv[2] || '.';

// The data of every code, as the tests read it back from the paper.
export const barcodes = {
  upca: '036000291452',
  upce: '01234565',
  ean13: '3130630574613',
  ean8: '96385074',
  code39: 'PRINTSET-42',
  itf: '12345670',
  codabar: 'A40156B',
  code93: 'CODE93 TEST',
  code128: 'Receipt-128',
  'gs1-128': '(01)09501101530003',
  'gs1-databar-omni': '0950110153000',
  'gs1-databar-truncated': '0950110153000',
  'gs1-databar-limited': '0950110153000',
  'gs1-databar-expanded': '(01)09501101530003',
  'code128-auto': 'AUTO128',
};

// A black disc on white, w × h.
function disc(w, h) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const inside = (x - w / 2) ** 2 + (y - h / 2) ** 2 < (Math.min(w, h) / 2 - 2) ** 2;
      const v = inside ? 0 : 255;
      data.set([v, v, v, 255], (y * w + x) * 4);
    }
  return new ImageData(data, w, h);
}

function receiptPrinterEncoder() {
  const e = new ReceiptPrinterEncoder({language: 'esc-pos', printerModel: 'epson-tm-t20iv'});
  e.initialize();
  e.align('center').size(2, 2).bold().line('PRINTSET CAFE').bold().size(1, 1);
  e.align('left');
  e.line('plain').bold(true).line('bold').bold(false);
  e.italic(true).line('italic').italic(false);
  e.underline(true).line('underline').underline(false);
  e.invert(true).line('inverted').invert(false);
  for (const [w, h] of [[1, 2], [2, 1], [3, 3], [8, 8]]) e.size(w, h).line(`${w}x${h}`);
  e.size(1, 1);
  e.font('B').line('font B, small').font('A');
  e.size('small').line('size small').size('normal');
  e.align('right').line('right').align('center').line('centre').align('left');
  e.lineSpacing('none').line('tight').lineSpacing('default');
  e.rule().rule({style: 'double'});
  e.table([{width: 30, marginRight: 2, align: 'left'}, {width: 16, align: 'right'}],
      [['Coffee', '€ 2,50'], ['Croissant', '€ 1,80'], [(enc) => enc.bold().text('Total').bold(), '€ 4,30']]);
  e.box({width: 30, align: 'left', style: 'single'}, 'In a box');
  // Code pages, chosen by name and by the encoder itself.
  const samples = {
    cp437: 'ÇüéâäàåçêëèïîìÄÅ', cp850: 'Øø×ƒáíóúñÑªº¿®¬½', cp852: 'ĄąŁłŚśŹźŻżĆćĘęŃń', cp858: 'Preis: 5 €',
    cp860: 'ãõÃÕçÇáéíóú', cp863: 'ÂàÇêëèïî', cp865: 'ÆæØøÅå¤', cp866: 'Привет, мир', windows1252: 'Ünïcödé “quoted” €',
    'epson/katakana': 'ｱｲｳｴｵｶｷｸｹｺ', cp737: 'Καλημέρα', cp857: 'ĞğİıŞş', windows1250: 'Příliš žluťoučký',
    windows1251: 'Съешь же ещё', windows1253: 'Ελληνικά', windows1257: 'Ąčęėįšųūž', 'iso8859-15': 'Œuvre € Ÿ',
  };
  for (const [page, text] of Object.entries(samples)) e.codepage(page).line(`${page}: ${text}`);
  e.codepage('auto').line('auto: Grüße, Ελλάδα, Москва, ﾆｯﾎﾟﾝ');
  e.codepage('cp437');
  for (const [symbology, value] of Object.entries(barcodes)) {
    e.line(symbology);
    e.barcode(value, symbology, {height: 60, width: 2, text: 'below'});
  }
  e.barcode('ABC-123', 'code39', {height: 40, width: 3, text: 'both'});
  e.barcode('{Anumbers{C\x0c\x22\x38', 'code128', {height: 40, width: 1, text: 'above'});
  for (const [model, size, errorlevel] of [[2, 6, 'm'], [1, 4, 'l'], [2, 3, 'q'], [2, 8, 'h']])
    e.qrcode(`https://example.com/receipt/${model}${size}${errorlevel}`, {model, size, errorlevel});
  e.pdf417('PDF417 receipt data', {width: 3, height: 3, columns: 0, rows: 0, errorlevel: 1, truncated: false});
  e.pdf417('Truncated', {width: 2, height: 4, columns: 4, rows: 0, errorlevel: 2, truncated: true});
  e.image(disc(64, 64), 64, 64, 'threshold');
  e.image(disc(96, 48), {width: 96, height: 48, mode: 'raster'});
  e.image(disc(48, 48), {width: 48, height: 48, mode: 'column', algorithm: 'atkinson'});
  e.pulse().pulse(1, 50, 250);
  e.newline(2);
  e.cut('partial');
  e.line('after the cut').cut();
  return e.encode();
}

async function thermalPrinter() {
  const p = new ThermalPrinter({type: PrinterTypes.EPSON, interface: 'tcp://127.0.0.1:1', width: 48,
    characterSet: 'PC437_USA', removeSpecialCharacters: false, lineCharacter: '='});
  p.alignCenter();
  p.setTextQuadArea();
  p.println('THERMAL SHOP');
  p.setTextNormal();
  p.alignLeft();
  p.bold(true); p.println('bold'); p.bold(false);
  p.underline(true); p.println('underline'); p.underline(false);
  p.underlineThick(true); p.println('thick underline'); p.underlineThick(false);
  p.invert(true); p.println('inverted'); p.invert(false);
  p.upsideDown(true); p.println('upside down'); p.upsideDown(false);
  p.setTextDoubleHeight(); p.println('double height');
  p.setTextDoubleWidth(); p.println('double width');
  p.setTextNormal();
  for (const [h, w] of [[1, 1], [3, 2], [7, 7]]) { p.setTextSize(h, w); p.println(`size ${h}/${w}`); }
  p.setTextNormal();
  p.setTypeFontB(); p.println('font B'); p.setTypeFontA();
  p.alignRight(); p.println('right'); p.alignCenter(); p.println('centre'); p.alignLeft();
  p.setLineSpacing(40); p.println('spacing 40'); p.resetLineSpacing();
  p.drawLine();
  p.leftRight('Left', 'Right');
  p.table(['One', 'Two', 'Three']);
  p.tableCustom([{text: 'Item', align: 'LEFT', width: 0.5}, {text: 'Qty', align: 'CENTER', width: 0.25, bold: true},
    {text: '9.99', align: 'RIGHT', cols: 8}]);
  for (const [set, text] of [['PC850_MULTILINGUAL', 'Øø½¿'], ['PC852_LATIN2', 'Łłśź'], ['PC858_EURO', '€ 5'],
    ['PC860_PORTUGUESE', 'ãõç'], ['PC863_CANADIAN_FRENCH', 'Âàê'], ['PC865_NORDIC', 'Ææ¤'],
    ['PC866_CYRILLIC2', 'Привет'], ['WPC1252', 'Grüße €'], ['WPC1251_CYRILLIC', 'Съешь'],
    ['ISO8859_15_LATIN9', 'Œ €'], ['PC437_USA', 'Çüé']]) {
    p.setCharacterSet(set);
    p.println(`${set}: ${text}`);
  }
  p.newLine();
  for (const [type, data] of [[65, '036000291452'], [66, '01234565'], [67, '3130630574613'], [68, '96385074'],
    [69, 'THERMAL'], [70, '12345670'], [71, 'A40156B'], [72, 'CODE93']])
    p.printBarcode(data, type, {hriPos: 2, hriFont: 0, width: 3, height: 60});
  p.code128('Thermal-128', {hriPos: 2, width: 2, height: 50});
  p.printQR('https://example.com/thermal', {cellSize: 6, correction: 'M', model: 2});
  p.newLine();
  p.printQR('model one', {cellSize: 3, correction: 'L', model: 1});
  p.newLine();
  p.pdf417('thermal pdf417', {correction: 2, rowHeight: 3, width: 3});
  p.newLine();
  p.maxiCode('maxicode data');
  p.newLine();
  const png = new PNG({width: 40, height: 40});
  png.data.fill(255);
  for (let y = 8; y < 32; y++) for (let x = 8; x < 32; x++) png.data.fill(0, (y * 40 + x) * 4, (y * 40 + x) * 4 + 3);
  await p.printImageBuffer(PNG.sync.write(png));
  p.beep(2, 3);
  p.openCashDrawer();
  p.printVerticalTab();
  p.cut();
  p.println('after the cut');
  p.partialCut();
  return p.getBuffer();
}

// ESC t n and the printers' table the encoders name for it. 26 is Thai
// character code 18 in printers' manuals (and node-thermal-printer), though
// ReceiptPrinterEncoder sends its thai13 there; 22 is thai13.
const codePages = {
  0: 'cp437', 1: 'epson/katakana', 2: 'cp850', 3: 'cp860', 4: 'cp863', 5: 'cp865', 11: 'cp851', 12: 'cp853',
  13: 'cp857', 14: 'cp737', 15: 'iso8859-7', 16: 'windows1252', 17: 'cp866', 18: 'cp852', 19: 'cp858',
  20: 'thai42', 21: 'thai11', 22: 'thai13', 23: 'thai14', 24: 'thai16', 26: 'thai18', 30: 'tcvn3',
  31: 'tcvn3capitals', 32: 'cp720', 33: 'cp775', 34: 'cp855', 35: 'cp861', 36: 'cp862', 37: 'cp864',
  38: 'cp869', 39: 'epson/iso8859-2', 40: 'iso8859-15', 41: 'cp1098', 42: 'cp774', 43: 'cp772', 44: 'cp1125',
  45: 'windows1250', 46: 'windows1251', 47: 'windows1253', 48: 'windows1254', 49: 'windows1255',
  50: 'windows1256', 51: 'windows1257', 52: 'windows1258', 53: 'rk1048',
};

// One line a page: n, the table's name, then what bytes 80 to FF stand for
// as hex code points, "-" where the table has no character (U+FFFD, or a C1
// control of the ISO pages).
function codePageTables() {
  let text = '';
  for (const [n, name] of Object.entries(codePages)) {
    const points = CodepageEncoder.getEncoding(name).codepoints.slice(0x80, 0x100);
    const cells = points.map((c) =>
      c === undefined || c === 0xfffd || (c >= 0x80 && c < 0xa0) ? '-' : c.toString(16).toUpperCase().padStart(4, '0'));
    text += `${n}\t${name}\t${cells.join(' ')}\n`;
  }
  return text;
}

// What a shop outside China and Japan prints first: a price in euros (the
// encoder picks PC857 for it) and boxes of double and mixed lines.
function euroAndBoxes() {
  const e = new ReceiptPrinterEncoder({language: 'esc-pos', printerModel: 'epson-tm-t20iv'});
  e.initialize();
  e.codepage('auto').line('Total € 4,30');
  e.box({width: 30, align: 'left', style: 'double'}, 'Double box');
  e.rule({style: 'double'});
  // Rows of rules touch with no line spacing, as on a printer.
  e.codepage('cp437').raw([0x1b, 0x33, 0x00]);
  for (const row of ['╔══════╦══════╗', '║ Tea  ║ 2,10 ║', '╟──────╫──────╢', '║ Cake ║ 3,40 ║',
    '╠══════╬══════╣', '║ Sum  ║ 5,50 ║', '╚══════╩══════╝', '┌──┬──╥──┐', '╞══╪══╬══╡', '└──┴──╨──┘'])
    e.line(row);
  e.codepage('epson/katakana').line('╭────╮').line('╰────╯').raw([0x1b, 0x32]);
  e.cut();
  return e.encode();
}

// A Japanese receipt as ReceiptLine lays it out: FS C 1 selects Shift JIS
// for the text, FS C 0 and FS . go back to one-byte rules.
const japaneseReceipt = '^^^レシート\n{border:line; width:*,8}\n|おにぎり | ¥150|\n|日本茶 | ¥200|\n-\n合計 | ¥350\n';

writeFileSync(join(out, 'node-thermal-printer.bin'), await thermalPrinter());
writeFileSync(join(out, 'codepages.tsv'), codePageTables());
writeFileSync(join(out, 'euro-and-boxes.bin'), euroAndBoxes());
writeFileSync(join(out, 'shift-jis.bin'),
    Buffer.from(receiptline.transform(japaneseReceipt, {cpl: 42, encoding: 'shiftjis', command: 'escpos'}), 'binary'));
writeFileSync(join(out, 'shift-jis.txt'), 'レシート\nおにぎり\n日本茶\n合計\n');
