// The address of a PDF's frame. A direct file (4chan's media host) loads
// from its own address. A relayed file's bytes are held as an object URL,
// which never loads in a frame of this web view, so the frame gets them as a
// data: URL of the PDF type instead: the host admits such a URL in a frame of
// the page and nowhere else. Bytes that are not a PDF are not shown at all.
import { useEffect, useState } from 'react';
import { proxiedImageCache } from '../../data/cache';

/** The largest relayed PDF written into a frame's address. */
export const MAX_FRAMED_PDF_BYTES = 32 * 1024 * 1024;

export const PDF_TOO_LARGE = 'This PDF is too large to show here (over 32 MB). Download it to read it.';
export const PDF_NOT_A_PDF = 'This file is not a PDF, so it is not shown.';
export const PDF_UNREADABLE = 'The PDF could not be read.';

export type PdfFrame = { src: string | null; error: string | null };

// A PDF file starts with "%PDF-", which readers look for in its first kilobyte.
const HEADER_SPAN = 1024;

async function base64Of(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const chunk = 0x8000;
  let binary = '';
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

/** The frame for a relayed PDF's bytes: a data: URL of the PDF type, or why there is none. */
export async function pdfDataUrl(blob: Blob, maxBytes = MAX_FRAMED_PDF_BYTES): Promise<PdfFrame> {
  if (blob.size > maxBytes) return { src: null, error: PDF_TOO_LARGE };
  let base64: string;
  try {
    base64 = await base64Of(blob);
  } catch {
    return { src: null, error: PDF_UNREADABLE };
  }
  // Whole groups of four characters decode on their own.
  const head = atob(base64.slice(0, Math.ceil(HEADER_SPAN / 3) * 4));
  if (!head.slice(0, HEADER_SPAN).includes('%PDF-')) return { src: null, error: PDF_NOT_A_PDF };
  return { src: `data:application/pdf;base64,${base64}`, error: null };
}

/**
 * The frame of a PDF whose file has loaded at `loaded` (null while it loads):
 * a relayed one is rewritten from the relayed-image cache's bytes.
 */
export function usePdfFrameSource(loaded: string | null, relayed: boolean): PdfFrame {
  const [framed, setFramed] = useState<{ from: string; frame: PdfFrame } | null>(null);
  useEffect(() => {
    if (!loaded || !relayed) return;
    const blob = proxiedImageCache.blobOf(loaded);
    let live = true;
    const done = (frame: PdfFrame) => live && setFramed({ from: loaded, frame });
    if (!blob) done({ src: null, error: PDF_UNREADABLE });
    else void pdfDataUrl(blob).then(done);
    return () => {
      live = false;
    };
  }, [loaded, relayed]);
  if (!loaded) return { src: null, error: null };
  if (!relayed) return { src: loaded, error: null };
  return framed?.from === loaded ? framed.frame : { src: null, error: null };
}
