import './index.css';
import './boot/persistedStores';
import { createRoot } from 'react-dom/client';
import { installChunkRecovery } from './boot/chunkRecovery';
import { applyPreviewQuery } from './boot/previewQuery';
import { PageRoot } from './PageRoot';
import { platformService } from './platformService';

applyPreviewQuery();
platformService.installOpenLinks();
installChunkRecovery();
createRoot(document.getElementById('root')!).render(<PageRoot />);
