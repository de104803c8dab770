// The pieces of the viewer's stage: a PDF's frame, a pane of the compare
// view, and the buttons that step to the previous or next item.
import type { ReactNode } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import { isRelayUrl } from '../../data/cache';
import type { MediaItem } from '../../data/thread';
import { usePdfFrameSource } from './pdfFrameSource';
import { restartVideo } from '../../core/media/restartVideo';

// A PDF's frame, or the reason it cannot show, on white.
export function PdfFrameView({ title, src, error, className }: { title: string; src: string | null; error: string | null; className: string }) {
  if (src) return <iframe title={title} src={src} className={`${className} bg-white`} />;
  return (
    <div role={error ? 'alert' : undefined} className={`${className} flex items-center justify-center bg-white p-4 text-center text-sm text-zinc-700`}>
      {error}
    </div>
  );
}

export function MediaComparePane({ label, item, src, withAudio }: { label: string; item: MediaItem; src: string | null; withAudio: boolean }) {
  const pdf = usePdfFrameSource(item.type === 'pdf' ? src : null, isRelayUrl(item.url));
  let body: ReactNode = null;
  if (src && item.type === 'pdf') body = <PdfFrameView title={`${label} PDF`} src={pdf.src} error={pdf.error} className="h-full w-full" />;
  else if (src && item.type === 'video') body = <video src={src} controls autoPlay muted={!withAudio} onEnded={(e) => restartVideo(e.currentTarget)} className="max-h-full max-w-full" />;
  else if (src) body = <img src={src} referrerPolicy={mediaReferrerPolicy(src)} alt="" draggable={false} className="max-h-full max-w-full object-contain" />;
  return (
    <div className="flex flex-col overflow-hidden rounded-lg border border-white/15 bg-black/50">
      <div className="px-2 py-1 text-[10px] uppercase tracking-wide text-zinc-300">{label}</div>
      <div className="flex h-[38vh] items-center justify-center md:h-[72vh]">{body}</div>
    </div>
  );
}

// Its clicks stay here: stepping never closes the viewer or its menus.
export function StepButton({ side, label, onStep }: { side: 'left' | 'right'; label: string; onStep(): void }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      className={`absolute ${side === 'left' ? 'left-4' : 'right-4'} top-1/2 z-10 -translate-y-1/2 rounded-full bg-white/10 px-3 py-2 text-2xl hover:bg-white/20`}
      onClick={(e) => {
        e.stopPropagation();
        onStep();
      }}
    >
      {side === 'left' ? '‹' : '›'}
    </button>
  );
}
