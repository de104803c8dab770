// The full-screen viewer over the current item of the media viewer store: the
// toolbar, the stage with the picture, video, PDF or compare view, the info
// panel, the step buttons and the strip of the other items.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type MouseEvent as ReactMouseEvent, type ReactNode, type SyntheticEvent } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { platformService } from '../../core/platformService';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { prefetchDecodedImage, prefetchImage, isRelayUrl, useProxiedImage } from '../../data/cache';
import { currentMediaItem, useMediaViewerStore, type MediaItem } from '../../data/thread';
import { MediaStrip } from './MediaStrip';
import { usePdfFrameSource } from './pdfFrameSource';
import { togglePictureInPicture } from './pictureInPicture';
import { useFullImage } from './useFullImage';
import { useViewerSaving } from './useViewerSaving';
import { useViewerZoom } from './useViewerZoom';
import { viewerKeyAction } from './viewerKeys';
import { restartVideo } from '../../core/media/restartVideo';
import { cycleCompareTarget, drawnSize, type Size } from './viewState';
import { ViewerInfoPanel } from './ViewerInfoPanel';
import { MediaComparePane, PdfFrameView, StepButton } from './ViewerStageParts';
import { ViewerToolbar, type ViewerMenu } from './ViewerToolbar';
import { useModalFocus } from '../../core/hooks/useModalFocus';

const OPEN_ANIMATION_MS = 260;
const FADE_MS = 200;

/** The room the stage gives a picture or a video: 90 % of the window's width, 85 % of its height. */
function stageRoom(): Size {
  return { width: 0.9 * window.innerWidth, height: 0.85 * window.innerHeight };
}

// What the viewer rehearses its layer with (see below): two pictures without addresses, so nothing is fetched.
const REHEARSAL_ITEMS: MediaItem[] = [1, 2].map((no) => ({ url: '', thumbnailUrl: '', type: 'image', post: { no, resto: 1, ext: '.jpg' }, boardId: '', filename: '' }));

export function MediaViewer() {
  const isOpen = useMediaViewerStore((s) => s.isOpen);
  const storeItems = useMediaViewerStore((s) => s.items);
  const currentIndex = useMediaViewerStore((s) => s.currentIndex);
  const openOrigin = useMediaViewerStore((s) => s.openOrigin);
  const { closeMedia, next, prev, goTo, clearOpenOrigin } = useMediaViewerStore.getState();
  const autoplayVideos = useSettingsStore((s) => s.autoplayVideos);
  const autoplayGifs = useSettingsStore((s) => s.autoplayGifs);
  const withAudio = useSettingsStore((s) => s.playVideoWithAudio);
  const reduceMotion = useSettingsStore((s) => s.reduceMotion);

  // Mounted closed before any opening, the viewer lays out its open layer once, hidden, and takes it down
  // before the frame is drawn: the engine then has the layer's styles, glyphs and code ready, so that the
  // first opening costs what a later one does.
  const [rehearsing, setRehearsing] = useState(() => !isOpen && storeItems.length === 0 && currentIndex === 0);
  const rehearsal = rehearsing && !isOpen;
  const items = rehearsal ? REHEARSAL_ITEMS : storeItems;
  const item = isOpen || rehearsal ? currentMediaItem({ items, currentIndex }) : null;
  const layerRef = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    if (!rehearsal) return;
    void layerRef.current?.offsetHeight;
    setRehearsing(false);
  }, [rehearsal]);
  const type = item?.type ?? null;

  const [infoOpen, setInfoOpen] = useState(false);
  const [gifPlaying, setGifPlaying] = useState(() => (type === 'gif' ? autoplayGifs : true));
  const [compareTarget, setCompareTarget] = useState<number | null>(null);
  const [shown, setShown] = useState(false);
  const [menu, setMenu] = useState<ViewerMenu>(null);
  const [animating, setAnimating] = useState<'start' | 'run' | null>(null);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const [stageEl, setStageEl] = useState<HTMLDivElement | null>(null);
  // The item the viewer opened on: only its full image fades in.
  const [openedOn, setOpenedOn] = useState<number | null>(isOpen ? currentIndex : null);

  // What follows the store is adjusted while rendering, never in an effect: a step commits once, with the
  // new item's view already fresh.
  const [seen, setSeen] = useState({ isOpen, currentIndex, item, autoplayGifs });
  if (seen.isOpen !== isOpen || seen.currentIndex !== currentIndex || seen.item !== item || seen.autoplayGifs !== autoplayGifs) {
    setSeen({ isOpen, currentIndex, item, autoplayGifs });
    if (seen.isOpen !== isOpen) {
      setOpenedOn(isOpen ? currentIndex : null);
      if (!isOpen) setShown(false);
    }
    // Moving to another item starts from a fresh view.
    if (seen.currentIndex !== currentIndex) {
      setInfoOpen(false);
      setMenu((m) => (m === 'collection' ? null : m));
      setCompareTarget((t) => (t === currentIndex ? null : t));
    }
    if (seen.item !== item || seen.autoplayGifs !== autoplayGifs) setGifPlaying(type === 'gif' ? autoplayGifs : true);
  }

  // The layer fades in from the frame after opening.
  useEffect(() => {
    if (!isOpen) return;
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
  const fullImage = useFullImage(type, full, preview, currentIndex);
  const view = useViewerZoom(currentIndex, stageEl, compareMode);
  const closeMenu = useCallback(() => setMenu(null), []);
  const saving = useViewerSaving(item, currentIndex, closeMenu);

  // The neighbours load once the current picture has (its bytes are in: its decode is no concern of
  // theirs): they never compete with it. So do the strip's thumbnails after an opening, and from then on
  // until the viewer closes.
  const currentSettled = !fullImage.loading;
  const [stripLoads, setStripLoads] = useState(false);
  if (stripLoads !== (isOpen && (stripLoads || currentSettled))) setStripLoads(!stripLoads);
  const loadNeighbours = useCallback(() => {
    if (!isOpen) return;
    for (const n of [items[currentIndex + 1], items[currentIndex - 1]]) {
      if (!n) continue;
      prefetchImage(n.thumbnailUrl);
      if (n.type === 'image' || n.type === 'gif') prefetchDecodedImage(n.url);
    }
  }, [isOpen, items, currentIndex]);
  useEffect(() => {
    if (currentSettled) loadNeighbours();
  }, [currentSettled, loadNeighbours]);
  // The picture's own size, once its full image has loaded (until then the size the post announced).
  const [loadedSize, setLoadedSize] = useState<(Size & { index: number }) | null>(null);
  const onFullLoad = (e: SyntheticEvent<HTMLImageElement>) => {
    fullImage.onLoad(e);
    const { naturalWidth: width, naturalHeight: height } = e.currentTarget;
    if (width > 0 && height > 0 && (loadedSize?.index !== currentIndex || loadedSize.width !== width || loadedSize.height !== height)) {
      setLoadedSize({ index: currentIndex, width, height });
    }
    loadNeighbours();
  };

  // The stage's room (90 % by 85 % of the window), followed while the viewer is open.
  const [room, setRoom] = useState<Size>(() => stageRoom());
  useEffect(() => {
    if (!isOpen) return;
    const onResize = () => setRoom(stageRoom());
    onResize();
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [isOpen]);

  // Once the layer has faded in, the page beneath is hidden: nothing of it can show through, take focus
  // or be read out by a screen reader while the viewer is up. It shows again as the viewer closes.
  useEffect(() => {
    if (!isOpen || !shown) return;
    const page = document.querySelector<HTMLElement>('[data-page-root]');
    if (!page) return;
    const timer = window.setTimeout(() => page.style.setProperty('visibility', 'hidden'), reduceMotion ? 0 : FADE_MS);
    return () => {
      window.clearTimeout(timer);
      page.style.removeProperty('visibility');
    };
  }, [isOpen, shown, reduceMotion]);
  // A modal dialog: focus stays inside while it is open and goes back to the thumbnail that opened it
  // (after the page beneath is shown again: the effects end in this order).
  useModalFocus(layerRef, isOpen && !!item);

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

  const openExternal = useCallback((url: string) => {
    platformService.openUrl(url).catch(() => undefined);
  }, []);

  const togglePip = useCallback(() => togglePictureInPicture(videoRef.current), []);

  // Keys: looked at on the window only while an item is shown.
  const keyState = useRef({ item, items, currentIndex, type, cycleCompare, quickSave: saving.quickSave, view });
  keyState.current = { item, items, currentIndex, type, cycleCompare, quickSave: saving.quickSave, view };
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
          k.view.zoomIn();
          break;
        case 'zoomOut':
          k.view.zoomOut();
          break;
        case 'resetZoom':
          k.view.reset();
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
          k.view.rotate();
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

  // The viewer's own element stays in the document while it is mounted, closed or open: putting a layer
  // straight under the page's root (and taking it out again) makes the engine restyle the whole page
  // beneath it, a cost paid at the click; inside an element of its own it restyles only itself.
  if (!item) return <div className="contents" data-viewer-host="" />;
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

  // Drawn at their own size where it fits (never enlarged), else shrunk to fit; the zoom label counts from there.
  const announced = { width: item.width, height: item.height };
  const natural = isPicture && loadedSize?.index === currentIndex ? loadedSize : announced;
  const drawn = drawnSize(natural, room, view.fit);
  const placed: CSSProperties | null = drawn
    ? { left: '50%', top: '50%', width: drawn.width, height: drawn.height, marginLeft: -drawn.width / 2, marginTop: -drawn.height / 2 }
    : null;
  const pictureClass = placed ? 'absolute select-none max-w-none' : 'absolute inset-0 h-full w-full select-none';
  const videoSize = type === 'video' ? drawnSize(announced, room, 'fit') : null;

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
        onEnded={(e) => restartVideo(e.currentTarget)}
        autoPlay={autoplayVideos}
        muted={!withAudio}
        className="max-h-[85vh] max-w-[90vw]"
        style={videoSize ? { width: videoSize.width, height: videoSize.height } : undefined}
      />
    );
  } else {
    // One full image element for every step: it takes the item's source in the step's render and stays
    // hidden over the preview until it has loaded and decoded it (see useFullImage).
    const fullMounted = !!full && full !== preview && fullImage.mounted && !pausedGif;
    const layerFull = fullMounted && fullImage.ready;
    // The full image fades in over the thumbnail only on the item the viewer opened on; anywhere else a
    // full image that is ready is drawn alone, with nothing under it to paint.
    const fade = layerFull && currentIndex === openedOn && !fullImage.atOnce;
    const base = layerFull && !fade ? null : pausedGif ? (thumb ?? preview) : preview;
    display = (
      <div className="relative h-[85vh] w-[90vw] overflow-hidden" style={{ cursor: view.cursor }} {...view.panHandlers}>
        {base ? (
          <img
            src={base}
            referrerPolicy={mediaReferrerPolicy(base)}
            alt={item.filename ?? ''}
            data-testid="media-base"
            draggable={false}
            onDoubleClick={view.onDoubleClick}
            onClick={() => pausedGif && setGifPlaying(true)}
            className={pictureClass}
            style={{ ...view.transform, ...placed }}
          />
        ) : (
          !layerFull && <ShimmerBlock className="absolute inset-0" />
        )}
        {fullMounted && (
          <img
            src={full}
            referrerPolicy={mediaReferrerPolicy(full)}
            alt={base ? '' : (item.filename ?? '')}
            data-testid="media-full"
            draggable={false}
            onLoad={onFullLoad}
            onError={fullImage.onError}
            onDoubleClick={base ? undefined : view.onDoubleClick}
            className={`${fade ? 'viewer-full-in pointer-events-none ' : ''}${pictureClass}`}
            style={layerFull ? { ...view.transform, ...placed } : { ...view.transform, ...placed, visibility: 'hidden' }}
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

  const quality = fullImage.loading ? 'HD loading' : fullImage.ready ? 'HD ready' : 'Preview';

  return (
    <div className="contents" data-viewer-host="">
      <div
        ref={layerRef}
        // Opaque, so nothing of the page beneath is legible (even a few percent of it reads on a dark screen);
        // no backdrop blur is relied on, since the web view may draw none. The whole layer fades in on open.
        // A layer of its own for the compositor: without it the web view draws the panes' scroll bars over it.
        className="fixed inset-0 z-50 flex items-center justify-center bg-black text-zinc-100 outline-none"
        style={rehearsal ? { visibility: 'hidden', opacity: 0 } : { opacity: shown ? 1 : 0, transition: `opacity ${FADE_MS}ms`, willChange: 'opacity' }}
        role={rehearsal ? undefined : 'dialog'}
        aria-modal={rehearsal ? undefined : true}
        tabIndex={-1}
        aria-hidden={rehearsal || undefined}
        aria-label="Media viewer"
        onClick={onLayerClick}
      >
        <ViewerToolbar
          item={item}
          currentIndex={currentIndex}
          count={items.length}
          quality={quality}
          saving={saving}
          menu={menu}
          setMenu={setMenu}
          infoOpen={infoOpen}
          toggleInfo={() => setInfoOpen((o) => !o)}
          gifPlaying={gifPlaying}
          toggleGif={() => setGifPlaying((p) => !p)}
          fit={view.fit}
          toggleFit={view.toggleFit}
          rotate={view.rotate}
          comparing={compareTarget !== null}
          cycleCompare={cycleCompare}
          togglePip={togglePip}
          openExternal={openExternal}
          close={closeMedia}
        />

        {infoOpen && <ViewerInfoPanel item={item} onClose={() => setInfoOpen(false)} />}

        {hasPrev && <StepButton side="left" label="Previous" onStep={prev} />}
        {hasNext && <StepButton side="right" label="Next" onStep={next} />}

        <div ref={setStageEl} data-testid="media-stage" data-layer="bare" className="flex max-h-[85vh] max-w-[90vw] items-center justify-center" style={stageStyle}>
          {display}
        </div>

        {compareMode ? (
          <div className="absolute inset-x-0 bottom-16 text-center text-sm text-zinc-300">Compare mode</div>
        ) : isPicture ? (
          <div className="absolute bottom-16 left-4 rounded bg-white/10 px-2 py-1 text-xs" data-testid="media-zoom">
            {Math.round(view.zoom * (drawn?.scale ?? 1) * 100)}%
          </div>
        ) : null}

        {items.length > 1 && <MediaStrip items={items} currentIndex={currentIndex} load={stripLoads} onPick={goTo} />}
      </div>
    </div>
  );
}
