import { describe, expect, it } from 'vitest';
import { MAX_FRAMED_PDF_BYTES, PDF_NOT_A_PDF, PDF_TOO_LARGE, pdfDataUrl } from './pdfFrameSource';

const pdf = '%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n';

describe('pdfDataUrl', () => {
  it('frames the bytes of a PDF as a data: URL of the PDF type, whatever type the blob says', async () => {
    for (const type of ['application/pdf', 'application/octet-stream', 'text/html', '']) {
      const frame = await pdfDataUrl(new Blob([pdf], { type }));
      expect(frame.error).toBeNull();
      expect(frame.src?.startsWith('data:application/pdf;base64,')).toBe(true);
      expect(atob(frame.src!.slice('data:application/pdf;base64,'.length))).toBe(pdf);
    }
  });

  it('looks for the PDF header in the first kilobyte only', async () => {
    const cases: [string, string, string | null][] = [
      ['header first', pdf, null],
      ['header after a little junk', `${'x'.repeat(1000)}${pdf}`, null],
      ['header past the first kilobyte', `${'x'.repeat(1100)}${pdf}`, PDF_NOT_A_PDF],
      ['a page', '<script>parent.postMessage(1, "*")</script>', PDF_NOT_A_PDF],
      ['no bytes', '', PDF_NOT_A_PDF],
    ];
    for (const [what, body, error] of cases) {
      const frame = await pdfDataUrl(new Blob([body]));
      expect(frame.error, what).toBe(error);
      expect(frame.src === null, what).toBe(error !== null);
    }
  });

  it('refuses a file over the size cap and takes one at the cap', async () => {
    const atCap = new Uint8Array(4096);
    atCap.set(new TextEncoder().encode(pdf));
    expect((await pdfDataUrl(new Blob([atCap]), 4096)).error).toBeNull();
    expect(await pdfDataUrl(new Blob([atCap, 'x']), 4096)).toEqual({ src: null, error: PDF_TOO_LARGE });
    // The cap in force: a file one byte over it is refused unread.
    expect(await pdfDataUrl(new Blob([new Uint8Array(MAX_FRAMED_PDF_BYTES + 1)]))).toEqual({ src: null, error: PDF_TOO_LARGE });
  });
});
