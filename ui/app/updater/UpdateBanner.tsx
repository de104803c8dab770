// The update card in the window's bottom-right corner: offers a newer
// version, shows the download, restarts into it, and offers Retry and Repair
// when something fails. Fixed in place over the page; while it shows, the
// frame keeps a strip of its height free at the bottom, so it covers no
// control, and in a short window it draws as one line, wide enough for its
// title, text and buttons side by side where the window has the room (its
// buttons go below the text where it has not). Its width is in rem, so it
// grows with the font scale, and it never reaches over the sidebar.
import { useRef, type ReactNode } from 'react';
import { SIDEBAR_ROOM_PROPERTY, useNoticeRoom, useShortWindow } from './useNoticeRoom';
import { useUpdateBanner, type BannerState } from './useUpdateBanner';

type Tone = 'neutral' | 'green' | 'red';

const toneClass: Record<Tone, string> = {
  neutral:
    'border-[color-mix(in_oklab,var(--accent)_30%,transparent)] bg-white/95 dark:bg-zinc-950/95',
  green: 'border-emerald-500/35 bg-emerald-500/10',
  red: 'border-red-500/35 bg-red-500/10',
};

const buttonBase = 'rounded-lg px-3 py-1.5 text-xs font-semibold hover:opacity-90';

function DownloadGlyph() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden className="h-4 w-4">
      <path d="M12 4v11m0 0-4-4m4 4 4-4" />
      <path d="M4 15v3a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-3" />
    </svg>
  );
}

function CrossGlyph() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" aria-hidden className="h-3.5 w-3.5">
      <path d="M6 6l12 12M18 6 6 18" />
    </svg>
  );
}

const VISIBLE: BannerState[] = ['available', 'downloading', 'installed', 'restarting', 'error'];

export function UpdateBanner() {
  const b = useUpdateBanner();
  const cardRef = useRef<HTMLDivElement>(null);
  const shown = !b.dismissed && VISIBLE.includes(b.bannerState);
  useNoticeRoom(cardRef, shown);
  const oneLine = useShortWindow();
  if (!shown) return null;

  let title: string;
  let text: string;
  let tone: Tone = 'neutral';
  let dismissible = true;
  let controls: ReactNode = null;
  switch (b.bannerState) {
    case 'available': {
      const version = b.pendingUpdate?.version ?? '';
      title = version ? `Update ${version} available` : 'Update available';
      text = 'Install now and restart when ready.';
      controls = (
        <button type="button" onClick={() => void b.install()} className={`${buttonBase} bg-[var(--accent)] text-white`}>
          Update now
        </button>
      );
      break;
    }
    case 'downloading':
      title = 'Downloading update';
      text = b.percent > 0 ? `${b.percent}%` : 'Starting download...';
      dismissible = false;
      break;
    case 'installed':
      title = 'Ready to restart';
      text = 'Restart to finish applying this version.';
      tone = 'green';
      controls = (
        <button type="button" onClick={() => void b.restart()} className={`${buttonBase} bg-emerald-600 text-white`}>
          Restart now
        </button>
      );
      break;
    case 'restarting':
      title = 'Restarting app';
      text = 'Applying update...';
      dismissible = false;
      break;
    default:
      title = 'Update issue';
      text = b.errorMessage ? `Update failed: ${b.errorMessage}` : 'Update failed. Retry or repair updater state.';
      tone = 'red';
      controls = (
        <>
          <button type="button" onClick={() => void b.retry()} className={`${buttonBase} bg-red-600 text-white`}>
            Retry
          </button>
          <button
            type="button"
            onClick={() => void b.repair()}
            className={`${buttonBase} bg-zinc-200 text-zinc-700 dark:bg-zinc-700 dark:text-zinc-200`}
          >
            Repair
          </button>
        </>
      );
  }

  return (
    <div
      ref={cardRef}
      className="fixed bottom-4 right-4 z-[250]"
      style={{ width: `min(${oneLine ? '36rem' : '24rem'}, calc(100vw - var(${SIDEBAR_ROOM_PROPERTY}, 0px) - 2rem))` }}
    >
      <div
        role={tone === 'red' ? 'alert' : 'status'}
        data-update-state={b.bannerState}
        data-one-line={oneLine ? 'true' : undefined}
        className={`rounded-2xl border shadow-2xl backdrop-blur-xl ${oneLine ? 'px-3 py-2' : 'p-3'} ${toneClass[tone]}`}
      >
        <div className={`flex gap-3 ${oneLine ? 'flex-wrap items-center' : 'items-start'}`}>
          {oneLine ? null : (
            <div className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-[color-mix(in_oklab,var(--accent)_15%,transparent)] text-[var(--accent-text)]">
              <DownloadGlyph />
            </div>
          )}
          <div className={oneLine ? 'min-w-0 flex-[1_1_auto]' : 'min-w-0 flex-1'}>
            <p className={`text-sm font-semibold text-zinc-900 dark:text-zinc-100 ${oneLine ? 'truncate' : ''}`} title={oneLine ? title : undefined}>
              {title}
            </p>
            <p className={`text-xs text-zinc-500 dark:text-zinc-400 ${oneLine ? 'truncate' : ''}`} title={oneLine ? text : undefined}>
              {text}
            </p>
          </div>
          {oneLine && controls ? <div className="flex shrink-0 gap-1.5">{controls}</div> : null}
          {dismissible ? (
            <button
              type="button"
              title="Dismiss"
              aria-label="Dismiss"
              onClick={b.dismiss}
              className="rounded-md p-1 text-zinc-500 hover:bg-zinc-500/10"
            >
              <CrossGlyph />
            </button>
          ) : null}
        </div>
        {b.bannerState === 'downloading' ? (
          <div className="mt-3 h-1.5 w-full overflow-hidden rounded-full bg-zinc-200 dark:bg-zinc-800" role="progressbar" aria-valuenow={b.percent} aria-valuemin={0} aria-valuemax={100}>
            <div className="h-full rounded-full bg-[var(--accent)] transition-[width]" style={{ width: `${b.percent}%` }} />
          </div>
        ) : null}
        {controls && !oneLine ? <div className="mt-3 flex gap-2">{controls}</div> : null}
      </div>
    </div>
  );
}
