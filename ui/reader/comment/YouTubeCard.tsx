import { useState } from 'react';
import { siteHost } from '../../core/net/siteHosts';
import { platformService } from '../../core/platformService';
import { httpUrl } from './safeUrl';
import { TONES } from '../../core/theme/textTones';

const CARD_SHAPES = /(?:youtube\.com\/watch\?v=|youtu\.be\/|youtube\.com\/embed\/)([A-Za-z0-9_-]{11})/;
const SHORTS = /youtube\.com\/shorts\/([A-Za-z0-9_-]{11})/;

/** The video id a card can show: a watch page whose query starts with v, a short link, an embed, else a short. */
export function extractYouTubeId(url: string): string | null {
  return CARD_SHAPES.exec(url)?.[1] ?? SHORTS.exec(url)?.[1] ?? null;
}

const MAX_SHOWN = 60;

/** The URL as the card shows it: whole up to 60 characters, else its first 60 and "...". */
export function cardUrlText(url: string): string {
  return url.length > MAX_SHOWN ? `${url.slice(0, MAX_SHOWN)}...` : url;
}

/** A thumbnail card for a YouTube link; a click opens the link's own address in the browser. */
export function YouTubeCard({ url }: { url: string }) {
  const [thumbFailed, setThumbFailed] = useState(false);
  const videoId = extractYouTubeId(url);
  const target = httpUrl(url);
  if (!videoId || !target) return null;
  const thumbnail = `${siteHost('videoThumb').origin}/vi/${videoId}/mqdefault.jpg`;
  return (
    <button
      type="button"
      className={`my-1 flex w-full max-w-sm items-center gap-3 overflow-hidden rounded-lg text-left ${TONES.darkCard.bg} hover:bg-zinc-700`}
      onClick={(e) => {
        e.stopPropagation();
        void platformService.openUrl(target).catch(() => undefined);
      }}
    >
      {thumbFailed ? (
        <span className="h-16 w-28 shrink-0" />
      ) : (
        <img src={thumbnail} alt="" loading="lazy" className="h-16 w-28 shrink-0 object-cover" onError={() => setThumbFailed(true)} />
      )}
      <span className="flex min-w-0 flex-col gap-0.5 pr-3">
        <span className={`flex items-center gap-1 text-xs font-semibold ${TONES.darkCardLabel.text}`}>
          <svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true" fill="currentColor">
            <path d="M23 7.2a3 3 0 0 0-2.1-2.1C19 4.6 12 4.6 12 4.6s-7 0-8.9.5A3 3 0 0 0 1 7.2 31 31 0 0 0 .5 12 31 31 0 0 0 1 16.8a3 3 0 0 0 2.1 2.1c1.9.5 8.9.5 8.9.5s7 0 8.9-.5a3 3 0 0 0 2.1-2.1 31 31 0 0 0 .5-4.8 31 31 0 0 0-.5-4.8zM9.75 15.02V8.98L15.5 12l-5.75 3.02z" />
          </svg>
          YouTube
        </span>
        <span className={`truncate text-xs ${TONES.darkCard.text}`}>{cardUrlText(url)}</span>
      </span>
    </button>
  );
}
