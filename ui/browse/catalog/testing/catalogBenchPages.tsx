// The demo build's baseline of the catalog for the benchmarks (routed as
// "/__bench/plain-catalog/<board>/<mode>" in the demo build only): the same
// board's catalog, loaded the same way, drawn as plainly as a page can draw
// the same cards in each view mode: a link with the thumbnail and the same
// texts, no state, no hooks per card. A field above filters the cards by
// subject and comment at every keystroke (the baseline of the catalog's search).
import { useEffect, useMemo, useState, type CSSProperties } from 'react';
import { useParams } from 'react-router';
import { apiConfig } from '../../../data/api';
import { useBoardStore, decodeEntities, htmlToText, truncate } from '../../../data/thread';
import { catalogCache, loadCatalog } from '../../../data/cache';
import type { CatalogThread } from '../../../data/api';
import { useSettingsStore } from '../../../core/settings/settingsStore';
import { columnsForWidth } from '../catalogGrids';

interface PlainCard {
  no: number;
  href: string;
  thumb: string | null;
  ratio: string;
  subject: string;
  comment: string;
  lower: string;
  replies: number;
  images: number;
}

function plainCards(threads: readonly CatalogThread[]): PlainCard[] {
  return threads.map(({ op, boardId }) => {
    const subject = decodeEntities(op.sub);
    const comment = htmlToText(op.com);
    return {
      no: op.no,
      href: `/board/${encodeURIComponent(boardId)}/thread/${op.no}`,
      thumb: op.tim !== undefined && op.tim !== null && op.ext ? apiConfig.thumbnailUrl(boardId, op.tim, op.archive_thumb_url) : null,
      ratio: op.tn_w && op.tn_h ? `${op.tn_w} / ${op.tn_h}` : '4 / 3',
      subject,
      comment,
      lower: `${subject}\n${comment}`.toLowerCase(),
      replies: op.replies ?? 0,
      images: op.images ?? 0,
    };
  });
}

const img = (c: PlainCard, style: CSSProperties) =>
  c.thumb ? <img src={c.thumb} alt="" loading="lazy" style={{ display: 'block', width: '100%', objectFit: 'cover', ...style }} /> : <div style={style} />;

function PlainItem({ card: c, mode }: { card: PlainCard; mode: string }) {
  switch (mode) {
    case 'gallery':
      return (
        <a href={c.href} data-thread={c.no} style={{ display: 'block', breakInside: 'avoid', marginBottom: 8 }}>
          {img(c, { aspectRatio: c.ratio })}
          <span className="text-[10px]">R:{c.replies}</span>
        </a>
      );
    case 'large':
      return (
        <a href={c.href} data-thread={c.no} style={{ display: 'block' }}>
          {img(c, { minHeight: 250, height: 250 })}
          <div className="text-base">{truncate(c.subject, 120)}</div>
          <p className="text-sm">{truncate(c.comment, 400)}</p>
          <div className="text-xs">
            {c.replies} replies {c.images} images
          </div>
        </a>
      );
    case 'list':
      return (
        <a href={c.href} data-thread={c.no} style={{ display: 'flex', gap: 12 }}>
          {img(c, { width: 125, height: 125, flexShrink: 0 })}
          <div className="text-sm" style={{ whiteSpace: 'pre-line' }}>
            <div>{c.subject}</div>
            {c.comment}
          </div>
        </a>
      );
    case 'compact':
      return (
        <a href={c.href} data-thread={c.no} className="text-sm" style={{ display: 'flex', gap: 12, padding: '6px 8px', whiteSpace: 'nowrap', overflow: 'hidden' }}>
          <span>
            R:{c.replies} I:{c.images}
          </span>
          <span>{truncate(c.subject, 40)}</span>
          <span>{truncate(c.comment, 100)}</span>
        </a>
      );
    default:
      return (
        <a href={c.href} data-thread={c.no} style={{ display: 'block' }}>
          {img(c, { aspectRatio: '4 / 3' })}
          <div className="text-sm">{truncate(c.subject, 80)}</div>
          <div className="text-xs">{truncate(c.comment, 150)}</div>
          <div className="text-[11px]">
            {c.replies} {c.images}
          </div>
        </a>
      );
  }
}

function listStyle(mode: string, columns: number): CSSProperties {
  if (mode === 'gallery') return { columnCount: columns, columnGap: 8 };
  if (mode === 'large') return { display: 'flex', flexDirection: 'column', gap: 16, maxWidth: 672, margin: '0 auto' };
  if (mode === 'list') return { display: 'flex', flexDirection: 'column', gap: 8 };
  if (mode === 'compact') return { display: 'flex', flexDirection: 'column' };
  return { display: 'grid', gap: 12, gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` };
}

function PlainCatalog({ boardId, mode }: { boardId: string; mode: string }) {
  const hasHydrated = useSettingsStore((s) => s.hasHydrated);
  const showNsfw = useSettingsStore((s) => s.showNsfw);
  const source = useSettingsStore((s) => s.selectedSource);
  const [threads, setThreads] = useState<CatalogThread[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [width, setWidth] = useState(window.innerWidth);
  useEffect(() => {
    if (!hasHydrated) return;
    let live = true;
    loadCatalog(boardId, showNsfw, source).then(
      (v) => live && setThreads(v),
      (e) => live && setError(String(e)),
    );
    return () => {
      live = false;
    };
  }, [hasHydrated, boardId, showNsfw, source]);
  useEffect(() => {
    if (!scroller) return;
    const measure = () => setWidth(scroller.getBoundingClientRect().width);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(scroller);
    return () => observer.disconnect();
  }, [scroller]);
  const cards = useMemo(() => (threads ? plainCards(threads) : null), [threads]);
  const needle = search.toLowerCase();
  const shown = cards ? (needle ? cards.filter((c) => c.lower.includes(needle)) : cards) : [];
  return (
    <div ref={setScroller} className="h-full overflow-y-auto p-4" data-testid="plain-catalog-scroll">
      <input type="text" value={search} placeholder="Search..." onChange={(e) => setSearch(e.target.value)} data-testid="plain-catalog-input" />
      {error ? <p>{error}</p> : null}
      <div data-testid="plain-catalog" data-mode={mode} data-shown-search={search} data-ready={cards ? 'true' : undefined} style={listStyle(mode, columnsForWidth(width))}>
        {shown.map((c) => (
          <PlainItem key={c.no} card={c} mode={mode} />
        ))}
      </div>
    </div>
  );
}

export function CatalogBenchPages() {
  const { boardId = '', mode = 'catalog' } = useParams();
  return <PlainCatalog key={`${boardId}/${mode}`} boardId={boardId} mode={mode} />;
}

// The benchmarks' handle on the catalog's caches: forgetting the cached
// catalogs and the one the board store shows, so that the next open is cold.
if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  (window as Window & { __DW_TEST_BROWSE__?: { clearCatalogCache(): void } }).__DW_TEST_BROWSE__ = {
    clearCatalogCache: () => {
      catalogCache.clear();
      useBoardStore.setState({ threads: [], currentBoardId: null, lastLoadedBoardKey: null, isLoading: false, isRefreshing: false });
    },
  };
}
