import { useState } from 'react';
import { useParams } from 'react-router';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { CatalogView } from '../catalog/CatalogView';
import { CatalogScrollContext } from './scrollPane';
import { ThreadPlaceholder } from './ThreadPlaceholder';

/** The board route's index: the placeholder beside the catalog pane, or the catalog in its own pane. */
export function BoardIndexView() {
  const { boardId } = useParams();
  const triPane = useSettingsStore((s) => s.useTriPaneLayout);
  const [pane, setPane] = useState<HTMLElement | null>(null);
  if (triPane) return <ThreadPlaceholder boardId={boardId} />;
  return (
    <div ref={setPane} data-testid="catalog-pane" className="pane-scrollbar h-full overflow-y-auto">
      <CatalogScrollContext.Provider value={pane}>
        <CatalogView />
      </CatalogScrollContext.Provider>
    </div>
  );
}
