// The demo build's baseline of Home for the benchmarks (routed as
// "/__bench/plain-home" in the demo build only): the same board list in the
// same sections and grid, each board a plain link with its preview picture
// (the same address Home shows), "/id/" and the title, or a coloured letter
// where the board has no preview. No state per card, no hooks per card: every
// preview is looked up once for the whole page. It scrolls in the frame's main
// area, as Home does.
import { useEffect, useMemo, useState } from 'react';
import { apiConfig } from '../../../data/api';
import { loadBoardPreview, type BoardPreviewImage } from '../../../data/cache';
import { useBoardStore } from '../../../data/thread';
import type { Board } from '../../../data/api';
import { useSettingsStore } from '../../../core/settings/settingsStore';
import { homeGridClass } from '../homeGrid';
import { boardTileColor, homeSections } from '../homeSections';

function pictureAddress(boardId: string, preview: BoardPreviewImage, autoplayGifs: boolean): string {
  return preview.ext.toLowerCase() === '.gif' && autoplayGifs ? apiConfig.fullMediaUrl(boardId, preview.tim, '.gif', preview.archiveFileUrl) : preview.url;
}

function PlainBoard({ board, picture }: { board: Board; picture: string | undefined }) {
  const id = board.board;
  return (
    <a href={`/board/${encodeURIComponent(id)}`} data-board={id} style={{ display: 'block', border: '1px solid #8884' }}>
      <div style={{ aspectRatio: '4 / 3', position: 'relative', background: picture ? undefined : `${boardTileColor(id)}30` }}>
        {picture ? (
          <img src={picture} alt="" loading="lazy" style={{ position: 'absolute', width: '100%', height: '100%', objectFit: 'cover' }} />
        ) : (
          <span className="text-6xl" style={{ position: 'absolute', left: '45%', top: '30%', opacity: 0.15 }}>
            {id.charAt(0).toUpperCase()}
          </span>
        )}
      </div>
      <div className="px-2.5 py-2 text-xs" style={{ display: 'flex', gap: 6, whiteSpace: 'nowrap', overflow: 'hidden' }}>
        <span className="font-mono text-sm">/{id}/</span>
        <span>{board.title}</span>
      </div>
    </a>
  );
}

export function HomeBenchPages() {
  const hasHydrated = useSettingsStore((s) => s.hasHydrated);
  const showNsfw = useSettingsStore((s) => s.showNsfw);
  const source = useSettingsStore((s) => s.selectedSource);
  const autoplayGifs = useSettingsStore((s) => s.autoplayGifs);
  const favoriteBoards = useSettingsStore((s) => s.favoriteBoards);
  const boards = useBoardStore((s) => s.boards);
  const boardsLoaded = useBoardStore((s) => s.boardsLoaded);
  const fetchBoards = useBoardStore((s) => s.fetchBoards);
  const [pictures, setPictures] = useState<ReadonlyMap<string, string> | null>(null);

  useEffect(() => {
    if (hasHydrated) void fetchBoards(false, showNsfw, source);
  }, [hasHydrated, showNsfw, source, fetchBoards]);
  const sections = useMemo(() => homeSections({ boards, favoriteBoards, showNsfw, source }), [boards, favoriteBoards, showNsfw, source]);

  useEffect(() => {
    if (!boardsLoaded) return;
    let live = true;
    const ids = [...new Set(sections.flatMap((s) => s.boards.map((b) => b.board)))];
    void Promise.all(ids.map(async (id) => [id, await loadBoardPreview(id, showNsfw, source)] as const)).then((found) => {
      if (!live) return;
      const map = new Map<string, string>();
      for (const [id, preview] of found) if (preview) map.set(id, pictureAddress(id, preview, autoplayGifs));
      setPictures(map);
    });
    return () => {
      live = false;
    };
  }, [boardsLoaded, sections, showNsfw, source, autoplayGifs]);

  return (
    <div data-testid="plain-home" data-ready={pictures ? 'true' : undefined} className="mx-auto w-full max-w-[1800px] p-4 md:p-6">
      <div className="flex flex-col gap-6">
        <h1 className="text-2xl font-bold">Boards</h1>
        {pictures &&
          sections.map((section) => (
            <section key={section.kind + (section.name ?? '')} className="flex flex-col gap-3">
              {section.name && <h2 className="text-xs font-semibold uppercase">{section.name}</h2>}
              <div className={homeGridClass}>
                {section.boards.map((board) => (
                  <PlainBoard key={board.board} board={board} picture={pictures.get(board.board)} />
                ))}
              </div>
            </section>
          ))}
      </div>
    </div>
  );
}
