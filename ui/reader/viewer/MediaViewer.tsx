import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { prefetchImage } from '../../data/imagePreload';
import { formatBytes } from '../../data/textUtils';
import { isRelayUrl } from '../../data/proxiedImageCache';
import { useProxiedImage } from '../../data/useProxiedImage';
import { useDownloadsStore } from '../../data/downloads/downloadsStore';
import { useCollectionsStore } from '../../data/collectionsStore';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { platformService } from '../../core/platformService';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { currentMediaItem, useMediaViewerStore, type MediaItem } from '../../data/mediaViewerStore';
import { MediaStrip } from './MediaStrip';
import { REVERSE_SEARCH_SERVICES, reverseSearchUrl, threadNoOf, type ReverseSearchId } from './mediaNames';
import { useFullImageProbe } from './useFullImageProbe';
import { usePdfFrameSource } from './pdfFrameSource';
import { pictureInPictureSupported as pipSupported, togglePictureInPicture } from './pictureInPicture';
import { collectionItemOf, downloadRequestOf, quickSaveTarget } from './viewerActions';
import { viewerKeyAction } from './viewerKeys';
import { clampZoom, cycleCompareTarget, wheelZoom, zoomIn, zoomOut } from './viewState';

const CONFIRM_MS = 2000;
const OPEN_ANIMATION_MS = 260;

function BarButton({ title, onClick, active, children, className = '' }: { title: string; onClick(): void; active?: boolean; children: ReactNode; className?: string }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className={`flex h-8 min-w-8 shrink-0 items-center justify-center rounded px-2 text-sm ${active ? 'bg-[var(--accent)] text-white' : 'bg-white/10 hover:bg-white/20'} ${className}`}
    >
      {children}
    </button>
  );
}

// Its clicks stay here: stepping never closes the viewer or its menus.
function StepButton({ side, label, onStep }: { side: 'left' | 'right'; label: string; onStep(): void }) {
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

function MediaInfoRow({ label, children, mono }: { label: string; children: ReactNode; mono?: boolean }) {
  return (
    <div className="mb-3">
      <div className="text-[10px] uppercase tracking-wide text-zinc-400">{label}</div>
      <div className={`text-sm ${mono ? 'break-all font-mono' : 'break-words'}`}>{children}</div>
    </div>
  );
}

// A PDF's frame, or the reason it cannot show, on white.
function PdfFrameView({ title, src, error, className }: { title: string; src: string | null; error: string | null; className: string }) {
  if (src) return <iframe title={title} src={src} className={`${className} bg-white`} />;
  return (
    <div role={error ? 'alert' : undefined} className={`${className} flex items-center justify-center bg-white p-4 text-center text-sm text-zinc-700`}>
      {error}
    </div>
  );
}

function MediaComparePane({ label, item, src, withAudio }: { label: string; item: MediaItem; src: string | null; withAudio: boolean }) {
  const pdf = usePdfFrameSource(item.type === 'pdf' ? src : null, isRelayUrl(item.url));
  let body: ReactNode = null;
  if (src && item.type === 'pdf') body = <PdfFrameView title={`${label} PDF`} src={pdf.src} error={pdf.error} className="h-full w-full" />;
  else if (src && item.type === 'video') body = <video src={src} controls autoPlay loop muted={!withAudio} className="max-h-full max-w-full" />;
  else if (src) body = <img src={src} alt="" draggable={false} className="max-h-full max-w-full object-contain" />;
  return (
    <div className="flex flex-col overflow-hidden rounded-lg border border-white/15 bg-black/50">
      <div className="px-2 py-1 text-[10px] uppercase tracking-wide text-zinc-300">{label}</div>
      <div className="flex h-[38vh] items-center justify-center md:h-[72vh]">{body}</div>
    </div>
  );
}

// The full-screen viewer over the current item of the media viewer store.
export function MediaViewer() {
  const isOpen = useMediaViewerStore((s) => s.isOpen);
  const items = useMediaViewerStore((s) => s.items);
  const currentIndex = useMediaViewerStore((s) => s.currentIndex);
  const openOrigin = useMediaViewerStore((s) => s.openOrigin);
  const { closeMedia, next, prev, goTo, clearOpenOrigin } = useMediaViewerStore.getState();
  const autoplayVideos = useSettingsStore((s) => s.autoplayVideos);
  const autoplayGifs = useSettingsStore((s) => s.autoplayGifs);
  const withAudio = useSettingsStore((s) => s.playVideoWithAudio);
  const reduceMotion = useSettingsStore((s) => s.reduceMotion);
  const collections = useCollectionsStore((s) => s.collections);

  const item = isOpen ? currentMediaItem({ items, currentIndex }) : null;
  const type = item?.type ?? null;

  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState({ x: 0, y: 0 });
  const [drag, setDrag] = useState<{ x: number; y: number; panX: number; panY: number } | null>(null);
  const [rotation, setRotation] = useState(0);
  const [fit, setFit] = useState<'fit' | 'fill'>('fit');
  const [infoOpen, setInfoOpen] = useState(false);
  const [gifPlaying, setGifPlaying] = useState(true);
  const [compareTarget, setCompareTarget] = useState<number | null>(null);
  const [shown, setShown] = useState(false);
  const [downloadState, setDownloadState] = useState<'idle' | 'queued'>('idle');
  const [copied, setCopied] = useState(false);
  const [saved, setSaved] = useState(false);
  const [menu, setMenu] = useState<'collection' | 'reverse' | null>(null);
  const [animating, setAnimating] = useState<'start' | 'run' | null>(null);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const [stageEl, setStageEl] = useState<HTMLDivElement | null>(null);
  const timers = useRef(new Set<number>());

  const later = useCallback((fn: () => void, ms: number) => {
    const id = window.setTimeout(() => {
      timers.current.delete(id);
      fn();
    }, ms);
    timers.current.add(id);
  }, []);
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach((id) => window.clearTimeout(id));
  }, []);

  // Moving to another item starts from a fresh view.
  useLayoutEffect(() => {
    setZoom(1);
    setPan({ x: 0, y: 0 });
    setDrag(null);
    setRotation(0);
    setInfoOpen(false);
    setSaved(false);
    setMenu((m) => (m === 'collection' ? null : m));
    setCompareTarget((t) => (t === currentIndex ? null : t));
  }, [currentIndex]);

  useEffect(() => {
    setGifPlaying(type === 'gif' ? autoplayGifs : true);
  }, [item, type, autoplayGifs]);

  useEffect(() => {
    if (!isOpen) {
      setShown(false);
      return;
    }
    const frame = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(frame);
  }, [isOpen]);

  const full = useProxiedImage(item?.url || null, { keepPrevious: false }).src;
  const thumb = useProxiedImage(item?.thumbnailUrl || null, { keepPrevious: false }).src;
  const preview = thumb ?? full;
  const pdf = usePdfFrameSource(type === 'pdf' ? full : null, isRelayUrl(item?.url));
  const compareItem = compareTarget !== null && compareTarget !== currentIndex && isOpen ? (items[compareTarget] ?? null) : null;
  const compareSrc = useProxiedImage(compareItem?.url || null, { keepPrevious: false }).src;
  const compareMode = !!compareItem && !!compareSrc;
  const probe = useFullImageProbe(type, full, preview, currentIndex);

  useEffect(() => {
    if (!isOpen || items.length === 0) return;
    for (const n of [items[currentIndex + 1], items[currentIndex - 1]]) {
      if (!n) continue;
      prefetchImage(n.thumbnailUrl);
      if (n.type === 'image' || n.type === 'gif') prefetchImage(n.url);
    }
  }, [isOpen, items, currentIndex]);

  // A video opened from a thumbnail grows out of it.
  const animate = isOpen && !!openOrigin && !reduceMotion && type === 'video';
  useEffect(() => {
    if (!animate) {
      setAnimating(null);
      return;
    }
    setAnimating('start');
    const frame = requestAnimationFrame(() => setAnimating('run'));
    const timer = window.setTimeout(() => {
      setAnimating(null);
      clearOpenOrigin();
    }, OPEN_ANIMATION_MS);
    return () => {
      cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [animate, clearOpenOrigin]);

  const cycleCompare = useCallback(() => {
    setCompareTarget((t) => cycleCompareTarget(t, currentIndex, items.length));
  }, [currentIndex, items.length]);

  const saveTo = useCallback(
    (collectionId: string) => {
      if (!item) return;
      const store = useCollectionsStore.getState();
      store.addItem(collectionId, collectionItemOf(item));
      store.setLastUsedCollection(collectionId);
      setSaved(true);
      setMenu(null);
      later(() => setSaved(false), CONFIRM_MS);
    },
    [item, later],
  );
  const quickSave = useCallback(() => {
    const { collections: all, lastUsedCollectionId } = useCollectionsStore.getState();
    const id = quickSaveTarget(all, lastUsedCollectionId);
    if (item && id) saveTo(id);
  }, [item, saveTo]);

  const download = useCallback(() => {
    if (!item) return;
    setDownloadState('queued');
    useDownloadsStore
      .getState()
      .enqueue(downloadRequestOf(item))
      .then(
        () => later(() => setDownloadState('idle'), CONFIRM_MS),
        () => setDownloadState('idle'),
      );
  }, [item, later]);

  const copy = useCallback(() => {
    if (!item) return;
    platformService.copyText(item.url).then(
      () => {
        setCopied(true);
        later(() => setCopied(false), CONFIRM_MS);
      },
      () => undefined,
    );
  }, [item, later]);

  const openExternal = useCallback((url: string) => {
    platformService.openUrl(url).catch(() => undefined);
  }, []);

  const togglePip = useCallback(() => togglePictureInPicture(videoRef.current), []);

  // Keys: looked at on the window only while an item is shown.
  const keyState = useRef({ item, items, currentIndex, type, cycleCompare, quickSave });
  keyState.current = { item, items, currentIndex, type, cycleCompare, quickSave };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const k = keyState.current;
      if (!k.item) return;
      const action = viewerKeyAction(e);
      if (!action) return;
      switch (action) {
        case 'close':
          e.preventDefault();
          useMediaViewerStore.getState().closeMedia();
          break;
        case 'next':
          useMediaViewerStore.getState().next();
          break;
        case 'prev':
          useMediaViewerStore.getState().prev();
          break;
        case 'first':
          useMediaViewerStore.getState().goTo(0);
          break;
        case 'last':
          useMediaViewerStore.getState().goTo(k.items.length - 1);
          break;
        case 'zoomIn':
          setZoom(zoomIn);
          break;
        case 'zoomOut':
          setZoom(zoomOut);
          break;
        case 'resetZoom':
          setZoom(1);
          setPan({ x: 0, y: 0 });
          break;
        case 'togglePlay': {
          e.preventDefault();
          const video = videoRef.current;
          if (video) {
            if (video.paused) video.play()?.catch(() => undefined);
            else video.pause();
          }
          break;
        }
        case 'rotate':
          setRotation((r) => (r + 90) % 360);
          break;
        case 'toggleGif':
          if (k.type === 'gif') setGifPlaying((p) => !p);
          break;
        case 'toggleInfo':
          setInfoOpen((o) => !o);
          break;
        case 'cycleCompare':
          k.cycleCompare();
          break;
        case 'quickSave':
          k.quickSave();
          break;
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // The wheel zooms; the listener is not passive so the page behind does not scroll.
  useEffect(() => {
    if (!stageEl || compareMode) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      setZoom((z) => wheelZoom(z, e.deltaY));
    };
    stageEl.addEventListener('wheel', onWheel, { passive: false });
    return () => stageEl.removeEventListener('wheel', onWheel);
  }, [stageEl, compareMode]);

  if (!item) return null;
  const post = item.post;
  const isPicture = type === 'image' || type === 'gif';
  const pausedGif = type === 'gif' && !gifPlaying;
  const hasPrev = currentIndex > 0;
  const hasNext = currentIndex < items.length - 1;

  const onLayerClick = (e: ReactMouseEvent<HTMLDivElement>) => {
    if (menu) {
      setMenu(null);
      return;
    }
    if (e.target === e.currentTarget || (e.target as HTMLElement).dataset?.layer === 'bare') closeMedia();
  };

  const transform: CSSProperties = {
    transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom}) rotate(${rotation}deg)`,
    transition: drag ? 'none' : 'transform 200ms ease-out',
    objectFit: fit === 'fit' ? 'contain' : 'cover',
  };

  const onMouseDown = (e: ReactMouseEvent) => {
    if (compareMode || zoom <= 1) return;
    e.preventDefault();
    setDrag({ x: e.clientX, y: e.clientY, panX: pan.x, panY: pan.y });
  };
  const onMouseMove = (e: ReactMouseEvent) => {
    if (drag) setPan({ x: drag.panX + e.clientX - drag.x, y: drag.panY + e.clientY - drag.y });
  };
  const endDrag = () => setDrag(null);
  const onDoubleClick = (e: ReactMouseEvent<HTMLElement>) => {
    if (compareMode) return;
    if (zoom <= 1.05) {
      const box = e.currentTarget.getBoundingClientRect();
      const dx = e.clientX - (box.left + box.width / 2);
      const dy = e.clientY - (box.top + box.height / 2);
      setZoom(clampZoom(2.4));
      setPan({ x: -1.15 * dx, y: -1.15 * dy });
    } else {
      setZoom(1);
      setPan({ x: 0, y: 0 });
    }
  };

  let stageStyle: CSSProperties | undefined;
  if (animating && openOrigin) {
    const cx = openOrigin.x + openOrigin.width / 2 - window.innerWidth / 2;
    const cy = openOrigin.y + openOrigin.height / 2 - window.innerHeight / 2;
    const w = Math.max(420, Math.min(980, 0.9 * window.innerWidth));
    const scale = Math.min(1, Math.max(0.12, openOrigin.width / w));
    stageStyle =
      animating === 'start'
        ? { transform: `translate(${cx}px, ${cy}px) scale(${scale})` }
        : { transform: 'none', transition: `transform ${OPEN_ANIMATION_MS}ms cubic-bezier(0.2, 0.75, 0.2, 1)` };
  }

  let display: ReactNode;
  if (compareMode && compareItem) {
    display = (
      <div className="grid w-[90vw] grid-cols-1 gap-2 md:grid-cols-2">
        <MediaComparePane label="Current" item={item} src={pausedGif ? thumb : full} withAudio={withAudio} />
        <MediaComparePane label="Compare" item={compareItem} src={compareSrc} withAudio={withAudio} />
      </div>
    );
  } else if (type === 'pdf') {
    display = <PdfFrameView key={currentIndex} title="PDF" src={pdf.src} error={pdf.error} className="h-[85vh] w-[90vw]" />;
  } else if (type === 'video') {
    display = (
      <video
        key={currentIndex}
        ref={videoRef}
        src={full ?? undefined}
        controls
        loop
        autoPlay={autoplayVideos}
        muted={!withAudio}
        className="max-h-[85vh] max-w-[90vw]"
      />
    );
  } else {
    const layerFull = !!full && full !== preview && probe.ready && !pausedGif;
    display = (
      <div
        className="relative h-[85vh] w-[90vw] overflow-hidden"
        style={{ cursor: drag ? 'grabbing' : zoom > 1 ? 'grab' : 'default' }}
        onMouseDown={onMouseDown}
        onMouseMove={onMouseMove}
        onMouseUp={endDrag}
        onMouseLeave={endDrag}
      >
        {preview ? (
          <img
            key={`base-${currentIndex}`}
            src={pausedGif ? (thumb ?? preview) : preview}
            alt={item.filename ?? ''}
            data-testid="media-base"
            draggable={false}
            onDoubleClick={onDoubleClick}
            onClick={() => pausedGif && setGifPlaying(true)}
            className="absolute inset-0 h-full w-full"
            style={transform}
          />
        ) : (
          <ShimmerBlock className="absolute inset-0" />
        )}
        {layerFull && (
          <img
            key={`full-${currentIndex}`}
            src={full}
            alt=""
            data-testid="media-full"
            draggable={false}
            className="viewer-full-in pointer-events-none absolute inset-0 h-full w-full"
            style={transform}
          />
        )}
        {pausedGif && (
          <div
            className="absolute inset-0 flex items-center justify-center"
            onClick={(e) => {
              e.stopPropagation();
              setMenu(null);
              setGifPlaying(true);
            }}
          >
            <span title="Play GIF" className="rounded-full bg-black/70 px-4 py-2 text-sm">
              ▶ Play GIF
            </span>
          </div>
        )}
      </div>
    );
  }

  const quality = probe.loading ? 'HD loading' : probe.ready ? 'HD ready' : 'Preview';
  const sizeText = item.width && item.height ? `${item.width}x${item.height}` : null;
  const time = post.time ? new Date(post.time * 1000).toLocaleString() : null;
  const formatText = (post.ext ? post.ext.replace(/^\./, '') : 'unknown').toUpperCase();

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/90 text-zinc-100"
      style={{ opacity: shown ? 1 : 0, transition: 'opacity 200ms' }}
      role="dialog"
      aria-label="Media viewer"
      onClick={onLayerClick}
    >
      <div className="absolute inset-x-0 top-0 z-10 flex items-center gap-3 bg-gradient-to-b from-black/80 to-transparent p-3">
        <BarButton title="Close" onClick={closeMedia}>
          ✕
        </BarButton>
        <div className="flex min-w-0 flex-1 items-center gap-3 text-sm" data-testid="media-file-line">
          <span className="truncate">
            {item.filename ?? ''}
            {post.ext ?? ''}
          </span>
          {sizeText && <span className="text-zinc-400">{sizeText}</span>}
          {item.fileSize ? <span className="text-zinc-400">{formatBytes(item.fileSize)}</span> : null}
          {type === 'gif' && <span className="rounded bg-white/15 px-1 text-xs">GIF</span>}
          {isPicture && (
            <span data-testid="media-quality" className={`rounded px-1 text-xs ${quality === 'HD ready' ? 'bg-green-600 text-white' : 'bg-white/15'}`}>
              {quality}
            </span>
          )}
        </div>
        <span className="shrink-0 rounded bg-white/10 px-2 py-1 text-xs" data-testid="media-position">
          {currentIndex + 1} / {items.length}
        </span>
        <BarButton title="File info (I)" active={infoOpen} onClick={() => setInfoOpen((o) => !o)}>
          i
        </BarButton>
        {type === 'video' && pipSupported() && (
          <BarButton title="Picture in Picture" onClick={togglePip}>
            PiP
          </BarButton>
        )}
        <div className="relative">
          <BarButton
            title={saved ? 'Saved!' : 'Save to collection'}
            className={saved ? '!bg-green-600 text-white' : ''}
            onClick={() => setMenu((m) => (m === 'collection' ? null : 'collection'))}
          >
            {saved ? '✓' : '+'}
          </BarButton>
          {menu === 'collection' && (
            <div className="absolute right-0 top-10 w-52 rounded bg-zinc-900 p-1 text-sm shadow-lg" role="menu">
              {collections.length === 0 ? (
                <p className="p-2 text-zinc-400">No collections yet. Create one from the Collections page.</p>
              ) : (
                collections.map((c) => (
                  <button key={c.id} type="button" role="menuitem" className="flex w-full justify-between rounded px-2 py-1 text-left hover:bg-white/10" onClick={() => saveTo(c.id)}>
                    <span className="truncate">{c.name}</span>
                    <span className="text-xs text-zinc-500">{c.items.length}</span>
                  </button>
                ))
              )}
            </div>
          )}
        </div>
        {collections.length > 0 && (
          <BarButton title="Quick save to last collection (S)" onClick={quickSave}>
            ◆
          </BarButton>
        )}
        <BarButton
          title={downloadState === 'queued' ? 'Added to Downloads' : 'Download'}
          className={downloadState === 'queued' ? 'text-[var(--accent)]' : ''}
          onClick={download}
        >
          ⤓
        </BarButton>
        <BarButton title={copied ? 'Copied!' : 'Copy URL'} className={copied ? 'text-green-500' : ''} onClick={copy}>
          {copied ? '✓' : 'URL'}
        </BarButton>
        <BarButton title="Open in browser" onClick={() => openExternal(item.url)}>
          ↗
        </BarButton>
        {type === 'gif' && (
          <BarButton title={gifPlaying ? 'Pause GIF (G)' : 'Play GIF (G)'} onClick={() => setGifPlaying((p) => !p)}>
            {gifPlaying ? '❚❚' : '▶'}
          </BarButton>
        )}
        {type !== 'video' && (
          <BarButton title="Rotate 90° (R)" onClick={() => setRotation((r) => (r + 90) % 360)}>
            ⟳
          </BarButton>
        )}
        {isPicture && (
          <BarButton title={fit === 'fit' ? 'Fill width' : 'Fit to screen'} onClick={() => setFit((f) => (f === 'fit' ? 'fill' : 'fit'))}>
            ⤢
          </BarButton>
        )}
        {isPicture && (
          <div className="relative">
            <BarButton title="Reverse image search" onClick={() => setMenu((m) => (m === 'reverse' ? null : 'reverse'))}>
              ⌕
            </BarButton>
            {menu === 'reverse' && (
              <div className="absolute right-0 top-10 w-44 rounded bg-zinc-900 p-1 text-sm shadow-lg" role="menu">
                {REVERSE_SEARCH_SERVICES.map((s) => (
                  <button
                    key={s.id}
                    type="button"
                    role="menuitem"
                    className="block w-full rounded px-2 py-1 text-left hover:bg-white/10"
                    onClick={() => openExternal(reverseSearchUrl(s.id as ReverseSearchId, item.url))}
                  >
                    {s.label}
                  </button>
                ))}
              </div>
            )}
          </div>
        )}
        {items.length > 1 && (
          <BarButton
            title={compareTarget !== null ? 'Cycle compare target (C)' : 'Compare with another item (C)'}
            active={compareTarget !== null}
            onClick={cycleCompare}
          >
            ◫
          </BarButton>
        )}
      </div>

      {infoOpen && (
        <aside className="absolute inset-y-0 right-0 z-20 w-72 overflow-y-auto bg-black/85 p-4 backdrop-blur-xl" aria-label="File Info">
          <div className="mb-4 flex items-center justify-between">
            <h2 className="font-semibold">File Info</h2>
            <BarButton title="Close file info" onClick={() => setInfoOpen(false)}>
              ✕
            </BarButton>
          </div>
          <MediaInfoRow label="Filename">
            {item.filename || 'unknown'}
            {post.ext ?? ''}
          </MediaInfoRow>
          {item.width && item.height ? <MediaInfoRow label="Dimensions">{`${item.width} × ${item.height}`}</MediaInfoRow> : null}
          {item.fileSize ? <MediaInfoRow label="File Size">{formatBytes(item.fileSize)}</MediaInfoRow> : null}
          <MediaInfoRow label="Format">{formatText}</MediaInfoRow>
          {post.md5 && (
            <MediaInfoRow label="MD5" mono>
              {post.md5}
            </MediaInfoRow>
          )}
          <MediaInfoRow label="Post No.">{post.no}</MediaInfoRow>
          <MediaInfoRow label="Board">{`/${item.boardId}/`}</MediaInfoRow>
          <MediaInfoRow label="Thread">{threadNoOf(post)}</MediaInfoRow>
          {time && <MediaInfoRow label="Posted">{time}</MediaInfoRow>}
        </aside>
      )}

      {hasPrev && <StepButton side="left" label="Previous" onStep={prev} />}
      {hasNext && <StepButton side="right" label="Next" onStep={next} />}

      <div ref={setStageEl} data-testid="media-stage" data-layer="bare" className="flex max-h-[85vh] max-w-[90vw] items-center justify-center" style={stageStyle}>
        {display}
      </div>

      {compareMode ? (
        <div className="absolute inset-x-0 bottom-16 text-center text-sm text-zinc-300">Compare mode</div>
      ) : isPicture ? (
        <div className="absolute bottom-16 left-4 rounded bg-white/10 px-2 py-1 text-xs" data-testid="media-zoom">
          {Math.round(zoom * 100)}%
        </div>
      ) : null}

      {items.length > 1 && <MediaStrip items={items} currentIndex={currentIndex} onPick={goTo} />}
    </div>
  );
}
