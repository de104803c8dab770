// The bar along the viewer's top: close, the file line with its quality mark,
// the position, and the buttons for file info, Picture-in-Picture, saving to a
// collection, download, copying and opening the URL, GIF play, rotation, fit,
// reverse image search and compare, with the two menus they open.
import { BarButton } from '../../core/controls/BarButton';
import { useCollectionsStore } from '../../data/library';
import type { MediaItem } from '../../data/thread';
import { formatBytes } from '../../data/thread';
import { CollectionMenu, SaveToCollectionIcon } from './CollectionMenu';
import { REVERSE_SEARCH_SERVICES, reverseSearchUrl, type ReverseSearchId } from './mediaNames';
import { pictureInPictureSupported as pipSupported } from './pictureInPicture';
import type { ViewerSaving } from './useViewerSaving';

export type ViewerMenu = 'collection' | 'reverse' | null;

export interface ViewerToolbarProps {
  item: MediaItem;
  currentIndex: number;
  count: number;
  quality: 'HD loading' | 'HD ready' | 'Preview';
  saving: ViewerSaving;
  menu: ViewerMenu;
  setMenu(update: (menu: ViewerMenu) => ViewerMenu): void;
  infoOpen: boolean;
  toggleInfo(): void;
  gifPlaying: boolean;
  toggleGif(): void;
  fit: 'fit' | 'fill';
  toggleFit(): void;
  rotate(): void;
  comparing: boolean;
  cycleCompare(): void;
  togglePip(): void;
  openExternal(url: string): void;
  close(): void;
}

export function ViewerToolbar(props: ViewerToolbarProps) {
  const { item, currentIndex, count, quality, saving, menu, setMenu } = props;
  const collections = useCollectionsStore((s) => s.collections);
  const post = item.post;
  const type = item.type;
  const isPicture = type === 'image' || type === 'gif';
  const sizeText = item.width && item.height ? `${item.width}x${item.height}` : null;
  const { saved, downloadState, copied } = saving;

  return (
    // In a narrow window or at a large text size the buttons wrap to a second row; the file line keeps its own room.
    <div className="absolute inset-x-0 top-0 z-10 flex flex-wrap items-center gap-x-3 gap-y-2 bg-gradient-to-b from-black/80 to-transparent p-3">
      <BarButton title="Close" onClick={props.close}>
        ✕
      </BarButton>
      <div className="flex min-w-[min(22rem,100%)] flex-1 items-center gap-3 overflow-hidden text-sm" data-testid="media-file-line">
        <span className="truncate">
          {item.filename ?? ''}
          {post.ext ?? ''}
        </span>
        {sizeText && <span className="shrink-0 whitespace-nowrap text-zinc-400">{sizeText}</span>}
        {item.fileSize ? <span className="shrink-0 whitespace-nowrap text-zinc-400">{formatBytes(item.fileSize)}</span> : null}
        {type === 'gif' && <span className="shrink-0 rounded bg-white/15 px-1 text-xs">GIF</span>}
        {isPicture && (
          <span data-testid="media-quality" className={`shrink-0 whitespace-nowrap rounded px-1 text-xs ${quality === 'HD ready' ? 'bg-green-600 text-white' : 'bg-white/15'}`}>
            {quality}
          </span>
        )}
      </div>
      <span className="shrink-0 rounded bg-white/10 px-2 py-1 text-xs" data-testid="media-position">
        {currentIndex + 1} / {count}
      </span>
      <BarButton title="File info (I)" active={props.infoOpen} onClick={props.toggleInfo}>
        i
      </BarButton>
      {type === 'video' && pipSupported() && (
        <BarButton title="Picture in Picture" onClick={props.togglePip}>
          PiP
        </BarButton>
      )}
      <div className="relative">
        <BarButton
          title={saved ? 'Saved!' : 'Save to collection'}
          className={saved ? '!bg-green-600 text-white' : ''}
          onClick={() => setMenu((m) => (m === 'collection' ? null : 'collection'))}
        >
          {saved ? '✓' : <SaveToCollectionIcon />}
        </BarButton>
        {menu === 'collection' && <CollectionMenu collections={collections} saveTo={saving.saveTo} createAndSave={saving.createAndSave} />}
      </div>
      {collections.length > 0 && (
        <BarButton title="Quick save to last collection (S)" onClick={saving.quickSave}>
          ◆
        </BarButton>
      )}
      <BarButton
        title={downloadState === 'queued' ? 'Added to Downloads' : 'Download'}
        className={downloadState === 'queued' ? 'text-[var(--accent-text)]' : ''}
        onClick={saving.download}
      >
        ⤓
      </BarButton>
      <BarButton title={copied ? 'Copied!' : 'Copy URL'} className={copied ? 'text-green-500' : ''} onClick={saving.copy}>
        {copied ? '✓' : 'URL'}
      </BarButton>
      <BarButton title="Open in browser" onClick={() => props.openExternal(item.url)}>
        ↗
      </BarButton>
      {type === 'gif' && (
        <BarButton title={props.gifPlaying ? 'Pause GIF (G)' : 'Play GIF (G)'} onClick={props.toggleGif}>
          {props.gifPlaying ? '❚❚' : '▶'}
        </BarButton>
      )}
      {type !== 'video' && (
        <BarButton title="Rotate 90° (R)" onClick={props.rotate}>
          ⟳
        </BarButton>
      )}
      {isPicture && (
        <BarButton title={props.fit === 'fit' ? 'Fill width' : 'Fit to screen'} onClick={props.toggleFit}>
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
                  onClick={() => props.openExternal(reverseSearchUrl(s.id as ReverseSearchId, item.url))}
                >
                  {s.label}
                </button>
              ))}
            </div>
          )}
        </div>
      )}
      {count > 1 && (
        <BarButton
          title={props.comparing ? 'Cycle compare target (C)' : 'Compare with another item (C)'}
          active={props.comparing}
          onClick={props.cycleCompare}
        >
          ◫
        </BarButton>
      )}
    </div>
  );
}
