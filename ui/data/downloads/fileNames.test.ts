import { describe, expect, it } from 'vitest';
import { MAX_FILE_NAME_BYTES, fileNameFromUrl, kindFromName, sanitizeFileName } from './fileNames';

const bytes = (s: string) => new TextEncoder().encode(s).length;

describe('sanitizeFileName', () => {
  it.each([
    ['', 'download'],
    ['  \u3000 ', 'download'],
    ['  ...  ', 'download'],
    ['..', 'download'],
    ['.', 'download'],
    ['  cat.jpg  ', 'cat.jpg'],
    ['a<b>c:d"e/f\\g|h?i*j.png', 'a_b_c_d_e_f_g_h_i_j.png'],
    ['tab\there.gif', 'tab_here.gif'],
    ['many    spaces\u00a0\u2003here.webm', 'many spaces here.webm'],
    ['file. .', 'file.'],
    ['con.txt', '_con.txt'],
    ['aux.tar.gz', '_aux.tar.gz'],
    ['nul', '_nul'],
    ['Lpt9.JPG', '_Lpt9.JPG'],
    ['COM0.txt', 'COM0.txt'],
    ['con .txt', 'con .txt'],
    ['100% #1 - ok.png', '100% #1 - ok.png'],
    ['画像 ファイル.jpg', '画像 ファイル.jpg'],
    ['😀 party.gif', '😀 party.gif'],
    // a name that displays as "...gpj.exe" reversed: the bidi controls go
    ['photo\u202egpj.exe', 'photo_gpj.exe'],
    ['a\u2066b\u2069c\u200e\u200f\u061c.png', 'a_b_c___.png'],
    ['del\u007f.bin', 'del_.bin'],
    ['c1\u0085\u009f.bin', 'c1__.bin'],
    ['lone\ud800high.png', 'lone_high.png'],
    ['lone\udc00low.png', 'lone_low.png'],
    ['pair\ud83d\ude00ok.png', 'pair😀ok.png'],
  ])('%j -> %j', (input, expected) => {
    expect(sanitizeFileName(input)).toBe(expected);
  });

  it.each([
    ['ASCII', 'a'.repeat(300) + '.webm', '.webm'],
    ['CJK (3 bytes each)', '画'.repeat(200) + '.jpg', '.jpg'],
    ['emoji (4 bytes each)', '😀'.repeat(100) + '.png', '.png'],
    ['family emoji clusters', '👨‍👩‍👧'.repeat(20) + '.gif', '.gif'],
    ['no extension', 'x'.repeat(500), ''],
  ])('cuts a long %s name to at most 240 bytes between whole characters, keeping the extension', (_, input, extension) => {
    const out = sanitizeFileName(input);
    expect(bytes(out)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
    expect(bytes(out)).toBeGreaterThan(MAX_FILE_NAME_BYTES - 20);
    expect(out.endsWith(extension)).toBe(true);
    expect(input.startsWith(out.slice(0, out.length - extension.length))).toBe(true);
    expect(out).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/);
    // the temporary name and a collision counter still fit the file system's 255
    expect(bytes(`${out.slice(0, out.length - extension.length)} (9999)${extension}.part`)).toBeLessThanOrEqual(255);
  });

  it('never splits a grapheme cluster at the cut', () => {
    const family = '👨‍👩‍👧';
    const out = sanitizeFileName(family.repeat(20) + '.gif');
    const stem = out.slice(0, -'.gif'.length);
    expect(stem.length % family.length).toBe(0);
  });

  it('cuts an overlong tail after the last dot as a plain name', () => {
    const out = sanitizeFileName('a.' + 'b'.repeat(400));
    expect(bytes(out)).toBe(MAX_FILE_NAME_BYTES);
    expect(out.startsWith('a.bbb')).toBe(true);
  });

  it('keeps names of exactly 240 bytes', () => {
    const name = 'n'.repeat(236) + '.jpg';
    expect(sanitizeFileName(name)).toBe(name);
  });
});

describe('fileNameFromUrl', () => {
  it.each([
    ['https://i.example/g/1700000000123.webm', '1700000000123.webm'],
    ['https://h.example/a/my%20file.webm?x=1#f', 'my%20file.webm'],
    ['https://h.example/folder/', 'folder'],
    ['https://h.example/', 'download'],
    ['https://h.example', 'h.example'],
    ['https://h.example:8080', 'h.example:8080'],
    ['not a url/pic.png?size=2', 'pic.png'],
    ['relative/', 'download'],
  ])('%s -> %s', (url, expected) => {
    expect(fileNameFromUrl(url)).toBe(expected);
  });
});

describe('kindFromName', () => {
  it.each([
    ['x.JPG', 'image'],
    ['x.jpeg', 'image'],
    ['clip.webm', 'video'],
    ['clip.M4V', 'video'],
    ['x.tar.gz', 'other'],
    ['doc.pdf', 'other'],
    ['name.', undefined],
    ['noextension', undefined],
    ['https://h.example/1.webm?token=a', 'other'],
  ])('%s -> %s', (name, kind) => {
    expect(kindFromName(name)).toBe(kind);
  });
});
